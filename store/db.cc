// What both kinds of database share: their errors, and passwords kept
// out of every message.
#include "store/db.h"

#include <cctype>

using namespace line;

namespace store {

const char kSqlStateBusy[] = "55P03";

bool DbError::ConnectionLost() const {
  // 57P01-57P03: the server shuts down, crashed, or is not yet taking
  // connections; the session ends with it.
  return sqlstate.compare(0, 2, "08") == 0 || sqlstate == "57P01" ||
         sqlstate == "57P02" || sqlstate == "57P03";
}

bool DbError::Retryable() const {
  return ConnectionLost() || sqlstate == "40001" || sqlstate == "40P01";
}

std::string DbError::Text() const {
  return message + " (SQLSTATE " + sqlstate + ")";
}

std::string MaskCredentials(const std::string& text) {
  std::string out = text;
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* key : {"PWD=", "PASSWORD="}) {
    size_t at = 0;
    while ((at = upper.find(key, at)) != std::string::npos) {
      const size_t start = at + std::string(key).size();
      size_t end = start;
      if (end < out.size() && out[end] == '{') {
        end = out.find('}', end);
        end = end == std::string::npos ? out.size() : end + 1;
      } else {
        while (end < out.size() && out[end] != ';' && out[end] != ' ') ++end;
      }
      out.replace(start, end - start, "***");
      upper.replace(start, end - start, "***");
      at = start + 3;
    }
  }
  // A URL's userinfo: scheme://user:password@host.
  for (size_t scheme = out.find("://"); scheme != std::string::npos; scheme = out.find("://", scheme + 3)) {
    const size_t at = out.find('@', scheme + 3);
    const size_t slash = out.find('/', scheme + 3);
    const size_t colon = out.find(':', scheme + 3);
    if (at == std::string::npos || (slash != std::string::npos && slash < at) || colon > at) continue;
    out.replace(colon + 1, at - colon - 1, "***");
  }
  return out;
}

namespace {

/// %XX escapes of a URL part undone.  @return false for a broken one.
bool Unescaped(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !isxdigit(static_cast<unsigned char>(text[i + 2])))
      return false;
    *out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return true;
}

/// A value as an ODBC connection string takes it: in braces when it
/// holds a separator.
std::string OdbcValue(const std::string& value) {
  if (value.find_first_of(";{}= ") == std::string::npos) return value;
  std::string out = "{";
  for (char c : value) out += c == '}' ? std::string("}}") : std::string(1, c);
  return out + "}";
}

}  // namespace

bool PostgresUrlToOdbc(const std::string& url, std::string* connection, std::string* why) {
  const size_t scheme = url.find("://");
  std::string rest = url.substr(scheme + 3), query;
  if (const size_t q = rest.find('?'); q != std::string::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string userinfo, user, password, host = "localhost", port = "5432", database;
  if (const size_t at = rest.rfind('@'); at != std::string::npos) {
    userinfo = rest.substr(0, at);
    rest = rest.substr(at + 1);
  }
  const size_t colon = userinfo.find(':');
  std::string hostport = rest.substr(0, rest.find('/'));
  if (rest.find('/') != std::string::npos) database = rest.substr(rest.find('/') + 1);
  if (const size_t c = hostport.rfind(':'); c != std::string::npos && hostport.find(']') == std::string::npos) {
    port = hostport.substr(c + 1);
    hostport = hostport.substr(0, c);
  }
  const std::string escaped_database = database;
  bool ok = Unescaped(userinfo.substr(0, colon), &user) &&
            (colon == std::string::npos || Unescaped(userinfo.substr(colon + 1), &password)) &&
            (hostport.empty() || Unescaped(hostport, &host)) && Unescaped(escaped_database, &database) &&
            !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
  *connection = "Driver={PostgreSQL Unicode};Servername=" + OdbcValue(host) + ";Port=" + port +
                ";Database=" + OdbcValue(database.empty() ? user : database) + ";";
  if (!user.empty()) *connection += "UID=" + OdbcValue(user) + ";";
  if (colon != std::string::npos) *connection += "PWD=" + OdbcValue(password) + ";";
  for (size_t at = 0; ok && at < query.size();) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(at, end - at);
    at = end + 1;
    std::string value;
    ok = pair.rfind("sslmode=", 0) == 0 && Unescaped(pair.substr(8), &value);
    if (ok) *connection += "SSLmode=" + OdbcValue(value) + ";";
  }
  if (!ok)
    *why = MaskCredentials(url) +
           ": not postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE[?sslmode=MODE] "
           "(a socket folder as HOST in %2F escapes)";
  return ok;
}

}  // namespace store
