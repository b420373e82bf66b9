/*
 * Builds a MIME message in memory and hands it to an SMTP server through libcurl. SendMail drives
 * the work: it checks the fields, reduces the URL to a form fit for the log, composes the message
 * and runs one transfer. While that transfer runs, libcurl calls back into the object to read the
 * message and to open and close its socket. The message, the read position and the socket are
 * members shared with those callbacks, so one object can run only one send at a time.
 */
#include "framework/orvane/utils/KvEasyMail.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <thread>

#include "engine/base/Log.h"
#include "engine/network/TlsTrust.h"
#include "framework/orvane/utils/Base64Code.h"

namespace {

// A server that has not answered the connection by then is given up on.
const long kConnectSeconds = 15;
// The longest line a server must take (RFC 5321), without its CRLF.
const size_t kMaxLineBytes = 998;
// A full line of 76 characters carries 57 bytes, since four characters stand for three bytes.
const size_t kBase64LineChars = 76;

bool holdsLineBreakOrZero(const std::string& text) {
  // The explicit length of 3 keeps the zero byte in the search set; built from the bare literal,
  // the string would end before it.
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// One "@" with something on both sides, and nothing that could end or bend "<address>".
bool isAddress(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == text.size() || text.find('@', at + 1) != std::string::npos)
    return false;
  // Read as unsigned, the bytes of non-ASCII characters lie above the space and pass; as negative
  // chars they would be refused. Zero bytes, tabs and line breaks all fall under the first test.
  for (unsigned char c : text) {
    if (c <= ' ' || c == 0x7F || c == '<' || c == '>') return false;
  }
  return true;
}

// What of an attachment would break the mail's headers, or nullptr.
const char* attachmentProblem(const std::string& fileName, const std::string& contentType) {
  if (holdsLineBreakOrZero(fileName)) return "an attachment name holds a line break or a zero byte";
  if (holdsLineBreakOrZero(contentType)) return "an attachment type holds a line break or a zero byte";
  return nullptr;
}

// LF, CR and CRLF all become CRLF: servers read bare line ends differently, if at all.
std::string withCrlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // Skips the LF of a CRLF pair, which would otherwise count as a second line end. "a\r\n\nb"
      // keeps its two line ends, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// 8bit text may hold no zero byte and no line longer than a server must take.
bool needsBase64(const std::string& crlfText) {
  // Expects the output of withCrlf, as only CRLF counts as a line end here. The length is taken
  // without the CRLF, so a line of 998 bytes still goes as 8bit and one of 999 forces base64. The
  // last line is measured too, even when nothing ends it.
  if (crlfText.find('\0') != std::string::npos) return true;
  size_t lineStart = 0;
  for (;;) {
    const size_t end = crlfText.find("\r\n", lineStart);
    const size_t length = (end == std::string::npos ? crlfText.size() : end) - lineStart;
    if (length > kMaxLineBytes) return true;
    if (end == std::string::npos) return false;
    lineStart = end + 2;
  }
}

std::string base64Lines(const std::string& bytes) {
  const std::string text = Base64Code::encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::string out;
  out.reserve(text.size() + text.size() / kBase64LineChars * 2 + 2);
  // append stops at the end of the text, so the last line may be shorter: 200 characters give
  // lines of 76, 76 and 48. Empty input gives no line at all.
  for (size_t i = 0; i < text.size(); i += kBase64LineChars) out.append(text, i, kBase64LineChars).append("\r\n");
  return out;
}

// A MIME quoted-string.
std::string quoted(const std::string& text) {
  // Only the quote and the backslash need escaping. Line breaks are not handled here, because
  // refusedField has turned such names away before a message is composed.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// RFC 5322 date in UTC, with English names whatever the locale.
std::string mailDate() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char text[40];
  // The names come from the tables because strftime would take them from the locale. tm_wday
  // counts from Sunday as 0 and tm_year from 1900. With a four-digit year the text has 31
  // characters, which fits the buffer with its ending zero.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[t.tm_wday], t.tm_mday,
                kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// The HTML part: 8bit as it stands, base64 when 8bit cannot carry it.
std::string htmlPart(const std::string& body) {
  // The line ends are converted first, since needsBase64 splits on CRLF and the base64 form must
  // carry the same text.
  const std::string text = withCrlf(body);
  const bool base64 = needsBase64(text);
  std::string part = base64 ? "Content-Transfer-Encoding: base64\r\n" : "Content-Transfer-Encoding: 8bit\r\n";
  // The space after the first line break makes Charset a continuation of the Content-Type header.
  // The empty line ends the headers, so the body can follow directly.
  part += "Content-Type: text/html; \r\n Charset=\"UTF-8\"\r\n\r\n";
  return part + (base64 ? base64Lines(text) : text);
}

// A boundary found nowhere in the parts it separates (base64 text holds no "-" or "_").
std::string boundaryFor(const std::string& content) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // sizeof counts the ending zero as well, so the last usable index is sizeof minus 2: 61 for
  // these 62 characters.
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  for (;;) {
    std::string boundary = "=_kv_";
    for (int i = 0; i < 32; ++i) boundary += kChars[pick(random)];
    if (content.find(boundary) == std::string::npos) return boundary;
  }
}

// "scheme://host:port" of an smtp:// or smtps:// URL, the only form of it that is logged (a URL may
// carry credentials); empty, with one log line, for anything else.
std::string serverEndpoint(const std::string& url) {
  std::string endpoint;
  CURLU* parsed = curl_url();
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  // CURLU_NON_SUPPORT_SCHEME lets an unfamiliar scheme through the parser, so that the next branch
  // can name it in the log.
  if (!parsed || curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    engine::log("KvEasyMail: not sent: the server is no URL of the form smtp://host:port or smtps://host:port");
  } else if (std::strcmp(scheme, "smtp") != 0 && std::strcmp(scheme, "smtps") != 0) {
    engine::log("KvEasyMail: not sent: the server's scheme \"%s\" is neither smtp nor smtps", scheme);
  } else if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    engine::log("KvEasyMail: not sent: the server URL names no host");
  } else {
    // When the URL gives no port, libcurl supplies the scheme's default, such as 25 for smtp.
    curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    endpoint = std::string(scheme) + "://" + host + ":" + (port ? port : "");
  }
  // Whatever a branch did not fetch is still null, which these calls accept, so one clean-up
  // serves every outcome.
  curl_free(port);
  curl_free(host);
  curl_free(scheme);
  curl_url_cleanup(parsed);
  return endpoint;
}

}  // namespace

// Nothing is checked here; SendMail examines the sender and the URL when it is called.
KvEasyMail::KvEasyMail(const std::string& user, const std::string& password, const std::string& url,
                       const std::string& sender)
    : m_userName(user), m_password(password), m_serverUrl(url), m_sender(sender) {}

KvEasyMail::~KvEasyMail() = default;

void KvEasyMail::AddRecipient(const std::string& address) { m_recipient = address; }

void KvEasyMail::SetMailContent(const std::string& subject, const std::string& body) {
  m_subject = subject;
  m_body = body;
  m_attachments.clear();
}

bool KvEasyMail::AddAttachment(const std::string& fileName, const std::string& contentType, const std::string& data) {
  // The attachment is stored before it is checked, so that refusedField finds a bad one again at
  // sending time. Dropping it here would let the mail go out without the file.
  m_attachments.push_back({fileName, contentType.empty() ? "application/octet-stream" : contentType, data});
  if (const char* problem = attachmentProblem(fileName, contentType)) {
    engine::log("KvEasyMail: %s; the mail will not be sent", problem);
    return false;
  }
  return true;
}

// The first problem found wins, and the text returned is a literal that nobody has to free. The
// body is not examined, because htmlPart can encode any bytes.
const char* KvEasyMail::refusedField() const {
  if (holdsLineBreakOrZero(m_subject)) return "the subject holds a line break or a zero byte";
  if (!isAddress(m_sender)) return "the sender is no mail address";
  if (!isAddress(m_recipient)) return "the recipient is no mail address";
  for (const Attachment& a : m_attachments) {
    if (const char* problem = attachmentProblem(a.fileName, a.contentType)) return problem;
  }
  return nullptr;
}

std::string KvEasyMail::composeMessage() const {
  std::string message = "MIME-Version: 1.0\r\nSubject:" + m_subject + "\r\nFrom: <" + m_sender + ">\r\nTo: <" +
                        m_recipient + ">\r\nDate: " + mailDate() + "\r\n";
  // Without attachments the part's own headers simply continue the mail's headers, and no boundary
  // is needed.
  if (m_attachments.empty()) return message + htmlPart(m_body);
  std::vector<std::string> parts = {htmlPart(m_body)};
  for (const Attachment& a : m_attachments) {
    parts.push_back("Content-Type: " + a.contentType + "; name=" + quoted(a.fileName) +
                    "\r\nContent-Disposition: attachment; filename=" + quoted(a.fileName) +
                    "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(a.data));
  }
  std::string all;
  for (const std::string& part : parts) all += part;
  // The boundary can be chosen only when every part is complete, as it must occur in none of them.
  const std::string boundary = boundaryFor(all);
  message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  // The line break after a part belongs to the next delimiter, which has to start on a line of its
  // own. The closing delimiter is marked by two more hyphens.
  for (const std::string& part : parts) message += "--" + boundary + "\r\n" + part + "\r\n";
  return message + "--" + boundary + "--\r\n";
}

bool KvEasyMail::SendMail() {
  if (const char* field = refusedField()) {
    engine::log("KvEasyMail: not sent: %s", field);
    return false;
  }
  // The endpoint serves only the log lines; transfer connects with the full m_serverUrl.
  const std::string endpoint = serverEndpoint(m_serverUrl);
  if (endpoint.empty()) return false;
  // Every transfer sends the whole message, read from its start.
  m_message = composeMessage();
  m_readPosition = 0;
  const bool sent = transfer(endpoint);
  // transfer has destroyed its libcurl handles by now, so nothing reads the message any more.
  m_message.clear();
  m_readPosition = 0;
  return sent;
}

// Runs a single easy handle through the multi interface, so that this loop regains control between
// steps and can enforce m_timeLimit. It blocks the calling thread until the transfer ends or is
// given up.
bool KvEasyMail::transfer(const std::string& endpoint) {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
    engine::log("KvEasyMail: sending through %s failed: no transfer could be made", endpoint.c_str());
    return false;
  }
  char error[CURL_ERROR_SIZE] = {0};
  const std::string from = "<" + m_sender + ">";
  // libcurl uses this list itself and does not copy it, so it is freed only after the handle has
  // left the multi handle.
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + m_recipient + ">").c_str());
  curl_easy_setopt(easy, CURLOPT_URL, m_serverUrl.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps libcurl from using signals for its time-outs, which would affect the whole process when
  // other threads are running.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // The buffer must outlive the easy handle. It stays empty when libcurl has no details to give.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  // On smtp a server that offers no STARTTLS ends the transfer before the login, so the password
  // is not sent in clear text.
  curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  engine::TlsTrust::apply(easy);
  // With an empty user name no credentials are set.
  if (!m_userName.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_userName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_message.size()));
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, &KvEasyMail::readMessage);
  curl_easy_setopt(easy, CURLOPT_READDATA, this);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &KvEasyMail::openSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &KvEasyMail::closeSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  curl_multi_add_handle(multi, easy);

  const auto start = std::chrono::steady_clock::now();
  int running = 0;
  // The first call starts the transfer. If it fails at once, running is 0, the loop is skipped and
  // the result is already in the message queue.
  curl_multi_perform(multi, &running);
  bool timedOut = false;
  while (running) {
    long suggested = -1;
    // One second is the wait unless libcurl suggests less than two: 200 ms is taken as it is,
    // while 5000 or -1 (no suggestion) leaves 1000. The time limit is thus looked at regularly
    // even when the server is silent.
    std::chrono::milliseconds wait(1000);
    CURLMcode code = curl_multi_timeout(multi, &suggested);
    if (code != CURLM_OK)
      std::printf("curl_multi_timeout error : %d\n", code);
    else if (suggested >= 0 && suggested < 2000)
      wait = std::chrono::milliseconds(suggested);
    const auto waitStart = std::chrono::steady_clock::now();
    int events = 0;
    code = curl_multi_wait(multi, nullptr, 0, static_cast<int>(wait.count()), &events);
    if (code != CURLM_OK) std::printf("curl_multi_wait error : %d\n", code);
    // With no socket to watch libcurl returns at once; the wait is then a plain sleep.
    if (events == 0) std::this_thread::sleep_until(waitStart + wait);
    // Checked after the wait, so a send can overrun its limit by about one wait.
    if (std::chrono::steady_clock::now() - start > m_timeLimit) {
      std::fprintf(stderr, "ABORTING TEST, since it seems that it would have run forever.\n");
      // Only shut down, not closed: libcurl still owns the descriptor and closes it through
      // closeSocket during the clean-up below.
      if (m_socket != CURL_SOCKET_BAD) shutdown(m_socket, SHUT_RDWR);
      timedOut = true;
      break;
    }
    do {
      code = curl_multi_perform(multi, &running);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    if (code != CURLM_OK) std::printf("curl_multi_perform error : %d\n", code);
  }

  CURLcode result = CURLE_OK;
  // result starts as CURLE_OK, so this flag is what tells a success from a transfer that reported
  // nothing.
  bool finished = false;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
      result = message->data.result;
      finished = true;
    }
  }
  // The result was copied out above because libcurl's message does not outlive the removal. The
  // handle leaves the multi handle before either is destroyed, and closeSocket may still be called
  // on this object meanwhile.
  curl_multi_remove_handle(multi, easy);
  curl_slist_free_all(recipients);
  curl_multi_cleanup(multi);
  curl_easy_cleanup(easy);

  if (timedOut) {
    engine::log("KvEasyMail: sending through %s gave up after %lld ms", endpoint.c_str(),
                static_cast<long long>(m_timeLimit.count()));
    return false;
  }
  if (!finished || result != CURLE_OK) {
    // libcurl's detailed text is preferred; the general text for the code fills in when the buffer
    // is empty.
    const char* reason = !finished ? "the transfer ended without a result"
                         : error[0] ? error
                                    : curl_easy_strerror(result);
    engine::log("KvEasyMail: sending through %s failed: %s", endpoint.c_str(), reason);
    return false;
  }
  return true;
}

size_t KvEasyMail::readMessage(char* buffer, size_t size, size_t count, void* self) {
  KvEasyMail* mail = static_cast<KvEasyMail*>(self);
  if (size == 0 || count == 0) return 0;
  const size_t most = std::numeric_limits<size_t>::max();
  // Caps the product where size times count would overflow.
  const size_t room = count > most / size ? most : size * count;
  const size_t left = mail->m_message.size() - mail->m_readPosition;
  // With room for 65536 bytes, a message of 100000 goes out as 65536, then 34464, then 0, which
  // tells libcurl that the upload is complete.
  const size_t n = left < room ? left : room;
  std::memcpy(buffer, mail->m_message.data() + mail->m_readPosition, n);
  mail->m_readPosition += n;
  return n;
}

curl_socket_t KvEasyMail::openSocket(void* self, curlsocktype, curl_sockaddr* address) {
  // SOCK_CLOEXEC keeps a program started during the send from inheriting the connection.
  const curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  static_cast<KvEasyMail*>(self)->m_socket = fd;
  return fd;
}

int KvEasyMail::closeSocket(void* self, curl_socket_t fd) {
  KvEasyMail* mail = static_cast<KvEasyMail*>(self);
  // libcurl may open several sockets while connecting, and m_socket holds the latest. Closing an
  // earlier one must not forget it, and a closed number must not stay, since the system may reuse
  // it and the shutdown would then hit another descriptor.
  if (mail->m_socket == fd) mail->m_socket = CURL_SOCKET_BAD;
  return close(fd);
}

bool KvEasyMail::SendEasyMail(const std::string& user, const std::string& password, const std::string& url,
                              const std::string& sender, const std::string& recipient, const std::string& subject,
                              const std::string& body) {
  m_userName = user;
  m_password = password;
  m_serverUrl = url;
  m_sender = sender;
  m_recipient.clear();
  AddRecipient(recipient);
  // This also drops earlier attachments, so the mail goes out with none. The account stays set for
  // later SendMail calls.
  SetMailContent(subject, body);
  return SendMail();
}
