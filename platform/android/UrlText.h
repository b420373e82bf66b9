// Text helpers of the login module for URL query texts.
#pragma once

#include <map>
#include <string>
#include <vector>

// Letters, digits and "-._~" stay, a space becomes "+", every other byte "%XX" (upper-case hex).
std::string urlencode(const std::string& text);
// The non-empty pieces between occurrences of the separator, in order; an empty separator gives the
// whole text as one piece.
std::vector<std::string> myStrsplit(const std::string& text, const std::string& separator);
// "k=v&k2=v2" as a map; a later key replaces an earlier one, and a piece without both a key and a
// value ("x", "=x", "x=") is left out.
std::map<std::string, std::string> parseurl(const std::string& text);
