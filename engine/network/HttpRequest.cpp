/*
 * Copies the caller's bytes into the request; a null pointer or zero length empties the body.
 */
#include "engine/network/HttpRequest.h"

namespace engine {

void HttpRequest::setRequestData(const char* data, size_t length) {
  if (data && length) {
    data_.assign(data, data + length);
  } else {
    data_.clear();
  }
}

}  // namespace engine
