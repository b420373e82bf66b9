// KvEasyMail: sends one HTML mail, with files attached if asked, to one recipient through an SMTP
// server, logging in over TLS (STARTTLS required on smtp://, TLS from the start on smtps://).
// Leans on libcurl's multi interface, Base64Code and the engine's TLS trust setting; scripts only.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class KvEasyMail {
 public:
  KvEasyMail(const std::string& user, const std::string& password, const std::string& url, const std::string& sender);
  virtual ~KvEasyMail();

  // The single envelope recipient; a later call replaces the earlier one.
  void AddRecipient(const std::string& address);
  // The subject and the HTML body (UTF-8); drops the attachments added so far.
  void SetMailContent(const std::string& subject, const std::string& body);
  // Attaches data (any bytes) as fileName of contentType (application/octet-stream when empty).
  // False, with one log line, for a name or type that could break the mail's headers; such an
  // attachment also makes SendMail refuse until the next SetMailContent.
  bool AddAttachment(const std::string& fileName, const std::string& contentType, const std::string& data);
  // Sends the whole message; true only when the server took it. Every refusal, failure or time-out
  // gives false and one log line; fields that could change the mail's headers or envelope, and
  // servers other than smtp:// or smtps:// ones, are refused before connecting.
  bool SendMail();
  // The account, the recipient and the content in one go, then SendMail.
  bool SendEasyMail(const std::string& user, const std::string& password, const std::string& url,
                    const std::string& sender, const std::string& recipient, const std::string& subject,
                    const std::string& body);

  // How long a send may take before it is given up (60 s unless changed).
  void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

 private:
  struct Attachment {
    std::string fileName;
    std::string contentType;
    std::string data;
  };

  // The message as a send transfers it (its Date is of this call), lines ended by CRLF.
  std::string composeMessage() const;
  // Names the first field that cannot go into the mail, or nullptr.
  const char* refusedField() const;
  bool transfer(const std::string& endpoint);
  static size_t readMessage(char* buffer, size_t size, size_t count, void* self);
  // The transfer's socket is tracked so that giving up can cut it: libcurl would otherwise wait,
  // on removal, for a silent server to answer its QUIT.
  static curl_socket_t openSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int closeSocket(void* self, curl_socket_t socket);

  std::string m_userName;
  std::string m_password;
  std::string m_serverUrl;
  std::string m_recipient;
  std::string m_sender;
  std::string m_subject;
  std::string m_body;
  std::vector<Attachment> m_attachments;
  // What the transfer under way reads, and how far it has read.
  std::string m_message;
  size_t m_readPosition = 0;
  curl_socket_t m_socket = CURL_SOCKET_BAD;
  std::chrono::milliseconds m_timeLimit{60000};
};
