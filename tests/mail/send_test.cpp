// Mail the development server took: envelope, headers, body and attachments as they arrived.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/network/TlsTrust.h"
#include "framework/orvane/utils/Base64Code.h"
#include "framework/orvane/utils/KvEasyMail.h"
#include "tests/mail/MailServerFixture.h"

namespace {

using kvtest::kMailPassword;
using kvtest::kMailUser;

// Sends mails through KvEasyMail to a real server and takes apart what that server kept. The
// helpers split a message into header block, body, lines and MIME parts, and the table test pairs
// a function that sends with one that checks the kept mails. Cases share one server, so each looks
// only at the mails numbered after the count it started from. A last test repeats a plain send
// while the process holds more than a thousand descriptors.
const char kSender[] = "game@kv.test";
const char kRecipient[] = "player@kv.test";

// Splits at CRLF only, so a bare CR or LF stays inside its line. Text after the last CRLF is a
// line of its own, but a final CRLF adds no empty one: "a\r\n\r\nb\r\n" gives a, an empty line and
// b.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Header block and body of a message or part.
std::pair<std::string, std::string> splitAtBlankLine(const std::string& text) {
  // Only the first blank line separates; later ones belong to the body. Without any, the whole
  // text counts as header.
  const size_t blank = text.find("\r\n\r\n");
  if (blank == std::string::npos) return {text, ""};
  return {text.substr(0, blank), text.substr(blank + 4)};
}

// Decodes base64 lines, checking that none is longer than 76 characters.
std::string decodeLines(const std::string& text) {
  std::string joined;
  for (const std::string& line : crlfLines(text)) {
    EXPECT_LE(line.size(), 76u);
    joined += line;
  }
  return Base64Code::decode(joined);
}

// Looks at both halves of the pair: an LF needs a CR before it and a CR needs an LF after it. An
// LF at the very start or a CR at the very end therefore fails.
bool everyLineEndIsCrlf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

// The parts of a multipart/mixed message, by the boundary its header names.
std::vector<std::string> mimeParts(const std::string& message) {
  const std::string head = splitAtBlankLine(message).first;
  const std::string field = "Content-Type: multipart/mixed; boundary=\"";
  const size_t at = head.find(field);
  if (at == std::string::npos) return {};
  const size_t start = at + field.size();
  // In the body each boundary is preceded by two dashes; the name itself runs up to the closing
  // quote in the header.
  const std::string delimiter = "--" + head.substr(start, head.find('"', start) - start);
  std::vector<std::string> parts;
  // The CRLF is part of the search, so the boundary's mention in the header, which a quote
  // follows, cannot match.
  size_t part = message.find(delimiter + "\r\n");
  while (part != std::string::npos) {
    const size_t begin = part + delimiter.size() + 2;
    // The CRLF before a delimiter belongs to the delimiter, so a part comes back without it.
    const size_t next = message.find("\r\n" + delimiter, begin);
    // A part that no delimiter closes is left out, and the callers' count of parts then fails.
    if (next == std::string::npos) break;
    parts.push_back(message.substr(begin, next - begin));
    // next + 2 steps over that CRLF to the dashes. Another CRLF after the delimiter opens the next
    // part; the closing delimiter has two more dashes there and ends the loop.
    part = message.compare(next + 2, delimiter.size() + 2, delimiter + "\r\n") == 0 ? next + 2 : std::string::npos;
  }
  return parts;
}

// "Date: Sat, 26 Dec 2026 05:10:00 +0000", as strptime of the C locale reads it back.
bool isMailDate(const std::string& line) {
  std::tm t{};
  const char* end = strptime(line.c_str(), "Date: %a, %d %b %Y %H:%M:%S +0000", &t);
  // strptime also takes a day or hour without its leading zero. "Sat, 6 Dec" would parse but is
  // one character short of the sample, so the length check insists on two digits.
  return end && *end == '\0' && line.size() == std::strlen("Date: Sat, 26 Dec 2026 05:10:00 +0000");
}

// The Content-Type is folded: its second line starts with a space and continues the first. There
// is no CRLF at the end, as splitAtBlankLine cuts the header block in the same place.
const std::string kHtml8bitHeaders =
    "Content-Transfer-Encoding: 8bit\r\nContent-Type: text/html; \r\n Charset=\"UTF-8\"";
const std::string kHtmlBase64Headers =
    "Content-Transfer-Encoding: base64\r\nContent-Type: text/html; \r\n Charset=\"UTF-8\"";

// The header block: the fixed lines in order, the date in RFC 5322 form, then what follows them.
void expectHeaders(const std::string& head, const std::string& subject, const std::string& to,
                   const std::string& rest) {
  const std::vector<std::string> lines = crlfLines(head);
  // A failed ASSERT leaves only this helper, not the test; it guards the indexing of the five
  // lines below.
  ASSERT_GE(lines.size(), 5u) << head;
  EXPECT_EQ(lines[0], "MIME-Version: 1.0");
  // No space follows the colon, so an empty subject leaves just "Subject:".
  EXPECT_EQ(lines[1], "Subject:" + subject);
  EXPECT_EQ(lines[2], std::string("From: <") + kSender + ">");
  EXPECT_EQ(lines[3], "To: <" + to + ">");
  EXPECT_TRUE(isMailDate(lines[4])) << lines[4];
  // Offset of whatever follows the date: the lengths of the five lines plus two for each CRLF that
  // crlfLines removed.
  size_t afterDate = 0;
  for (size_t i = 0; i < 5; ++i) afterDate += lines[i].size() + 2;
  if (!rest.empty()) {
    // If the date is the last line, the header block lacks its CRLF and afterDate is two past the
    // end. compare throws for a start beyond the size, so it is clamped and the check fails
    // normally.
    EXPECT_EQ(head.compare(std::min(afterDate, head.size()), rest.size(), rest), 0) << head;
  }
}

// Each test gets a server of its own and trusts its CA. The trust setting is static, so TearDown
// has to undo it for the tests that follow.
class MailSend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok());
    ASSERT_TRUE(engine::TlsTrust::setCaFile(server_.caFile()));
  }
  void TearDown() override {
    kvtest::expectNoSecretIn(log_);
    engine::TlsTrust::useSystemStore();
  }

  kvtest::LogCapture log_;
  kvtest::MailServer server_;
};

struct Kept {
  std::string message;
  std::string envelope;
};

// The envelope as the server notes it, compared as whole text: spacing and key order count, and a
// second recipient or another login would show.
std::string envelopeOf(const std::string& to) {
  return std::string("{\"mail_from\": \"") + kSender + "\", \"rcpt_tos\": [\"" + to + "\"], \"login\": \"" +
         kMailUser + "\"}";
}

TEST_F(MailSend, TheServerKeepsWhatWasSent) {
  // Bytes that plain text transfer would alter: a leading NUL, bare LFs and a lone dot on its
  // line. sizeof raw - 1 drops only the literal's own terminator, where a length taken by strlen
  // would be 0.
  const char raw[] = "\0\xff\x01 bytes\r\nand\n.\n";
  const std::string attached(raw, sizeof raw - 1);
  const std::string longLine(1500, 'x');
  struct Case {
    const char* name;
    // Sends on a mail made with the account, the sender, the recipient and a subject and body;
    // answers how many sends it made.
    std::function<int(KvEasyMail&)> send;
    // Gets the mails this case added, oldest first. The loop makes sure there is at least one, so
    // kept[0] exists.
    std::function<void(const std::vector<Kept>&)> check;
  } cases[] = {
      {"attachments with zero and 0xFF bytes",
       [&](KvEasyMail& m) {
         m.SetMailContent("Report 7", "<p>hello</p>");
         EXPECT_TRUE(m.AddAttachment("log.bin", "application/octet-stream", attached));
         // 200 bytes become 268 base64 characters, too many for one line of 76, so this attachment
         // has to be folded. The empty type is expected to arrive as application/octet-stream, and
         // the quotes in the name as \".
         EXPECT_TRUE(m.AddAttachment("say \"hi\".txt", "", std::string(200, 'a')));
         return m.SendMail() ? 1 : 0;
       },
       [&](const std::vector<Kept>& kept) {
         const std::string& message = kept[0].message;
         EXPECT_EQ(kept[0].envelope, envelopeOf(kRecipient));
         expectHeaders(splitAtBlankLine(message).first, "Report 7", kRecipient, "Content-Type: multipart/mixed; ");
         const std::vector<std::string> parts = mimeParts(message);
         // The HTML body comes first, then the two attachments in the order they were added.
         ASSERT_EQ(parts.size(), 3u) << message;
         EXPECT_EQ(parts[0], kHtml8bitHeaders + "\r\n\r\n<p>hello</p>");
         EXPECT_EQ(splitAtBlankLine(parts[1]).first,
                   "Content-Type: application/octet-stream; name=\"log.bin\"\r\n"
                   "Content-Disposition: attachment; filename=\"log.bin\"\r\nContent-Transfer-Encoding: base64");
         EXPECT_EQ(decodeLines(splitAtBlankLine(parts[1]).second), attached);
         EXPECT_EQ(splitAtBlankLine(parts[2]).first,
                   "Content-Type: application/octet-stream; name=\"say \\\"hi\\\".txt\"\r\n"
                   "Content-Disposition: attachment; filename=\"say \\\"hi\\\".txt\"\r\n"
                   "Content-Transfer-Encoding: base64");
         EXPECT_EQ(decodeLines(splitAtBlankLine(parts[2]).second), std::string(200, 'a'));
       }},
      {"the second recipient replaces the first",
       [](KvEasyMail& m) {
         m.AddRecipient("first@kv.test");
         m.AddRecipient("second@kv.test");
         return m.SendMail() ? 1 : 0;
       },
       [](const std::vector<Kept>& kept) {
         EXPECT_EQ(kept[0].envelope, envelopeOf("second@kv.test"));
         // This case sets no content, so the subject is the "status" that the loop gave the mail.
         expectHeaders(splitAtBlankLine(kept[0].message).first, "status", "second@kv.test", "");
       }},
      {"empty subject",
       [](KvEasyMail& m) {
         m.SetMailContent("", "<p>still sent</p>");
         return m.SendMail() ? 1 : 0;
       },
       [](const std::vector<Kept>& kept) {
         const auto [head, body] = splitAtBlankLine(kept[0].message);
         expectHeaders(head, "", kRecipient, kHtml8bitHeaders);
         // The body was given without a line end; the message arrives with its last line closed by
         // CRLF.
         EXPECT_EQ(body, "<p>still sent</p>\r\n");
       }},
      {"empty body: the header block and the empty line",
       [](KvEasyMail& m) {
         m.SetMailContent("nothing", "");
         return m.SendMail() ? 1 : 0;
       },
       [](const std::vector<Kept>& kept) {
         const std::string& message = kept[0].message;
         const std::string tail = kHtml8bitHeaders + "\r\n\r\n";
         // Keeps the subtraction below from wrapping around when the message is shorter than the
         // tail.
         ASSERT_GE(message.size(), tail.size());
         EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
       }},
      {"UTF-8 subject and body",
       [](KvEasyMail& m) {
         // The subject is expected as the same raw UTF-8 bytes, not as an encoded word, and the
         // body as 8bit.
         m.SetMailContent("Größe ✓ 日本", "<p>Ärger — 語</p>");
         return m.SendMail() ? 1 : 0;
       },
       [](const std::vector<Kept>& kept) {
         const auto [head, body] = splitAtBlankLine(kept[0].message);
         expectHeaders(head, "Größe ✓ 日本", kRecipient, kHtml8bitHeaders);
         EXPECT_EQ(body, "<p>Ärger — 語</p>\r\n");
       }},
      {"a 1,500-byte line goes as base64",
       [&](KvEasyMail& m) {
         // Mail lines may hold at most 998 characters besides their CRLF, so 1,500 cannot go as
         // 8bit text.
         m.SetMailContent("long", longLine + "\nend");
         return m.SendMail() ? 1 : 0;
       },
       [&](const std::vector<Kept>& kept) {
         const auto [head, body] = splitAtBlankLine(kept[0].message);
         expectHeaders(head, "long", kRecipient, kHtmlBase64Headers);
         // The LF became CRLF before the encoding. After "end" nothing is added, since the final
         // line end lies outside the encoded data.
         EXPECT_EQ(decodeLines(body), longLine + "\r\nend");
       }},
      {"dot lines arrive as written, and a lone dot does not end the message",
       [](KvEasyMail& m) {
         // In SMTP a line holding only a dot ends the message. The sender therefore doubles a
         // leading dot and the server takes one away again; if either side left that out, lines
         // would be lost or dots would differ.
         m.SetMailContent("dots", ".\n..\n.x\nmid.\n.\nafter");
         return m.SendMail() ? 1 : 0;
       },
       [](const std::vector<Kept>& kept) {
         EXPECT_EQ(splitAtBlankLine(kept[0].message).second, ".\r\n..\r\n.x\r\nmid.\r\n.\r\nafter\r\n");
       }},
      {"LF, CR and CRLF all go as CRLF",
       [](KvEasyMail& m) {
         m.SetMailContent("ends", "a\nb\rc\r\nd\n\ne");
         return m.SendMail() ? 1 : 0;
       },
       [](const std::vector<Kept>& kept) {
         // CRLF counts as one line end, so c and d are neighbours, while the two LFs after d leave
         // an empty line.
         EXPECT_EQ(splitAtBlankLine(kept[0].message).second, "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
         EXPECT_TRUE(everyLineEndIsCrlf(kept[0].message));
       }},
      {"a second send sends the whole message again",
       [](KvEasyMail& m) {
         m.SetMailContent("twice", "<p>same</p>");
         return (m.SendMail() ? 1 : 0) + (m.SendMail() ? 1 : 0);
       },
       [](const std::vector<Kept>& kept) {
         // Both sends must carry the full body; a read position left at the end by the first would
         // leave the second empty.
         ASSERT_EQ(kept.size(), 2u);
         for (const Kept& k : kept) EXPECT_EQ(splitAtBlankLine(k.message).second, "<p>same</p>\r\n");
       }},
      {"SendEasyMail: account, recipient and content in one go, attachments dropped",
       [&](KvEasyMail& m) {
         EXPECT_TRUE(m.AddAttachment("old.bin", "", "x"));
         return m.SendEasyMail(kMailUser, kMailPassword, server_.url(), kSender, "easy@kv.test", "easy", "<p>e</p>")
                    ? 1
                    : 0;
       },
       [](const std::vector<Kept>& kept) {
         EXPECT_EQ(kept[0].envelope, envelopeOf("easy@kv.test"));
         const auto [head, body] = splitAtBlankLine(kept[0].message);
         // Headers of a plain HTML mail right after the date, not multipart/mixed, show that
         // old.bin is gone.
         expectHeaders(head, "easy", "easy@kv.test", kHtml8bitHeaders);
         EXPECT_EQ(body, "<p>e</p>\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const int before = server_.mailCount();
    // A new mail for each case, complete before send gets it, so a case states only what it
    // changes.
    KvEasyMail mail(kMailUser, kMailPassword, server_.url(), kSender);
    mail.AddRecipient(kRecipient);
    mail.SetMailContent("status", "<p>ok</p>");
    const int sends = c.send(mail);
    const int kept = server_.mailCount() - before;
    // Compares two independent counts: the sends that answered true and the mails the server
    // holds. A true without a mail fails here, and so does a mail behind a false.
    ASSERT_EQ(kept, sends) << "every send the server took answers true";
    ASSERT_GT(kept, 0);
    std::vector<Kept> mails;
    // The server numbers its mails from 1, so the first new one is before + 1.
    for (int n = before + 1; n <= before + kept; ++n) {
      mails.push_back({server_.message(n), server_.envelope(n)});
      EXPECT_TRUE(everyLineEndIsCrlf(mails.back().message));
    }
    c.check(mails);
    EXPECT_TRUE(log_.texts().empty()) << log_.texts().front();
  }
}

// A select-based wait cannot watch descriptors past FD_SETSIZE, and writes outside its sets for them.
TEST_F(MailSend, SendsWithMoreThan1024DescriptorsOpen) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The soft limit can be raised only up to the hard one; below 1200 the test could not hold its
  // descriptors and is skipped instead of failing.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1200)
    GTEST_SKIP() << "this process may open only " << limit.rlim_max << " descriptors";
  // 1100 descriptors are held, which leaves about a hundred for the streams, the server and the
  // send. max keeps a soft limit that is already higher.
  const rlimit raised{std::max<rlim_t>(limit.rlim_cur, 1200), limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  std::vector<int> held;
  while (held.size() < 1100) held.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  // open gives the lowest free number, so once this holds, sockets opened later are numbered past
  // FD_SETSIZE too. A last open that failed gave -1 and stops the test here.
  ASSERT_GT(held.back(), FD_SETSIZE);
  KvEasyMail mail(kMailUser, kMailPassword, server_.url(), kSender);
  mail.AddRecipient(kRecipient);
  mail.SetMailContent("many", "<p>descriptors</p>");
  EXPECT_TRUE(mail.SendMail());
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_EQ(server_.mailCount(), 1);
}

}  // namespace
