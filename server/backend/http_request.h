// One HTTP request as a handler of the API sees it: method, decoded path and query, headers,
// body and the client's address.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zirh::server {

struct HttpRequest {
  std::string method;
  std::string path;  // percent-decoded, without the query
  std::string pathRest;  // what a prefix route leaves of the path ("users/u1" of /v1/db/users/u1)
  std::map<std::string, std::string> query;  // decoded; a repeated name keeps its first value
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string clientAddress;

  // The first header of that name (compared without regard to case), or "".
  std::string Header(std::string_view name) const;
  bool HasParam(const std::string& name) const { return query.count(name) > 0; }
  std::string Param(const std::string& name) const;

  // Splits a request target ("/v1/db/users?orderBy=kills") into the decoded path and query;
  // false when its percent-encoding is broken.
  bool SetTarget(std::string_view target);
};

}  // namespace zirh::server
