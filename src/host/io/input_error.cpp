/*
 * Words the errors of bad input and failed file access. shortOf answers only for exhausted
 * descriptors or memory, and reasonOf falls back to the system's text for other errno values.
 * DocumentNode lets namedPlaceIn walk parsed JSON.
 */
#include "host/io/input_error.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <sys/resource.h>

namespace mk {

// The base class is initialized first, so the message is formatted before the strings are moved
// into the members. With all four parts it reads "a.json at /fps (door): too big".
InputError::InputError(std::string f, std::string p, std::string r, std::string n)
    : std::runtime_error(
          fmt::format("{}{}{}{}{}{}: {}", f, p.empty() ? "" : " at ", p, n.empty() ? "" : " (", n, n.empty() ? "" : ")", r)),
      file(std::move(f)),
      pointer(std::move(p)),
      reason(std::move(r)),
      names(std::move(n)) {}

std::optional<std::string> shortOf(int error) {
  if (error == EMFILE) {
    rlimit limit{};
    // When the limit can't be read or is unlimited, the message leaves out the count.
    const bool known = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    return fmt::format("the program is out of file descriptors: {}{}; raise the limit with ulimit -n", std::strerror(error),
                       known ? fmt::format(", at most {} open at once", limit.rlim_cur) : std::string());
  }
  if (error == ENFILE) return fmt::format("the system is out of file descriptors: {}", std::strerror(error));
  if (error == ENOMEM) return fmt::format("the program is out of memory: {}", std::strerror(error));
  return std::nullopt;
}

std::string reasonOf(int error) { return shortOf(error).value_or(std::strerror(error)); }

namespace {

// A value of a document, as namedPlaceIn walks it.
struct DocumentNode {
  // Borrowed from the document, which must outlive the node; nodes made here never hold null.
  const nlohmann::json* v;
  bool isArray() const { return v->is_array(); }
  // The const operator[] doesn't check its index, so the bound is tested first.
  std::optional<DocumentNode> item(std::size_t i) const {
    return i < v->size() ? std::optional<DocumentNode>(DocumentNode{&(*v)[i]}) : std::nullopt;
  }
  std::optional<DocumentNode> member(const std::string& key) const {
    if (!v->is_object()) return std::nullopt;
    const auto it = v->find(key);
    return it == v->end() ? std::nullopt : std::optional<DocumentNode>(DocumentNode{&*it});
  }
  std::optional<std::string> text(const char* key) const {
    if (!v->is_object()) return std::nullopt;
    const auto it = v->find(key);
    return it != v->end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
  }
};

}  // namespace

std::string namedPlace(const nlohmann::json& scene, std::string_view pointer) {
  return namedPlaceIn(DocumentNode{&scene}, pointer);
}

}  // namespace mk
