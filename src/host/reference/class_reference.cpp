/*
 * Turns class descriptions in JSON into text for the terminal and for Markdown. referenceLine and
 * referenceEntry are given a description, while referenceMarkdown walks the Registry by family and
 * has describeClass make one for each class it prints. Both long forms share the helpers for
 * types, field lines, object needs and the example, so a change there shows in both. Optional keys
 * are tested or read through str; keys such as "type", "fields", "tags" and "operations" are read
 * directly and must be present.
 */
#include "host/reference/class_reference.h"

#include "host/level/fields.h"
#include "platform/declare.h"

#include <fmt/format.h>

namespace mk {

using Json = nlohmann::ordered_json;

namespace {

// A missing key reads as an empty string, which callers take as "print nothing"; a value that is
// not a string throws.
std::string str(const Json& j, const char* key) { return j.contains(key) ? j[key].get<std::string>() : std::string(); }

// The first sentence of a description.
std::string firstSentence(const std::string& s) {
  // The stop itself is kept: "Opens a door. Needs a key." gives "Opens a door." A text with no
  // stop followed by a blank comes back whole.
  const auto end = s.find(". ");
  return end == std::string::npos ? s : s.substr(0, end + 1);
}

std::string typeOf(const Json& f) {
  // The parts are added in a fixed order: a type "list" of "number" with the unit "seconds" reads
  // "list (number), seconds". Enumeration members follow a colon, parted by bars, which is why the
  // Markdown table has to escape them.
  std::string t = f["type"].get<std::string>();
  if (f.contains("of")) t += " (" + f["of"].get<std::string>() + ")";
  if (f.contains("unit")) t += ", " + f["unit"].get<std::string>();
  if (f.contains("members")) t += ": " + fmt::format("{}", fmt::join(f["members"].get<std::vector<std::string>>(), " | "));
  return t;
}

// A field's line: its doc, unit and what an empty one means.
std::string lineOf(const Json& f) {
  std::string s = str(f, "doc");
  // The blank goes in only after a doc, so a field without one starts straight at "Left empty".
  if (f.contains("empty")) s += fmt::format("{}Left empty: {}.", s.empty() ? "" : " ", f["empty"]["doc"].get<std::string>());
  return s;
}

std::string argOf(const Json& o) { return o["arg"] == "none" ? "" : o["arg"].get<std::string>(); }

// What the class's own object needs: a trigger volume, a tag, other components.
std::vector<std::string> objectNeeds(const Json& c) {
  std::vector<std::string> out;
  if (c.contains("volume")) out.push_back("a collider with \"trigger\": true (" + c["volume"].get<std::string>() + ")");
  // Only a tag with the role "carries" is something the object itself must have; tags of other
  // roles appear under Tags alone.
  for (auto& t : c["tags"])
    if (t["role"] == "carries")
      out.push_back(fmt::format("the tag \"{}\" ({})", t["tag"].get<std::string>(), t["doc"].get<std::string>()));
  if (c.contains("needs"))
    for (auto& n : c["needs"]) {
      const std::string type = n.get<std::string>();
      // The article goes by the first capital letter: "an Animator component", but "a Door
      // component".
      out.push_back(fmt::format("{} {} component", std::string("AEIOU").find(type[0]) == std::string::npos ? "a" : "an", type));
    }
  return out;
}

std::string indent(const std::string& text, const std::string& by) {
  std::string out;
  std::size_t from = 0;
  // A last line without a newline gets one, and a text that ends in one gains no blank line:
  // "a\nb" and "a\nb\n" give the same two lines. Empty text gives nothing.
  while (from < text.size()) {
    const auto nl = text.find('\n', from);
    const auto line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    out += by + line + "\n";
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return out;
}

// JSON as level data is written by hand: a value that fits in a line stays on one, else each member
// or element of it gets a line of its own.
std::string compact(const Json& j, const std::string& by) {
  const std::string flat = j.dump();
  // The width counts the indent and the value before blanks are added, not the key in front, so a
  // line can run a little past 100. Scalars and empty containers have nothing to split and stay on
  // one line at any length.
  if (by.size() + flat.size() <= 100 || !j.is_structured() || j.empty()) {
    // nlohmann writes objects as {"a":1}; level data reads better with a blank after each comma and colon.
    std::string spaced;
    // Commas and colons inside a string must stay as they are: {"a":"b:c"} becomes {"a": "b:c"}.
    bool inString = false;
    for (std::size_t i = 0; i < flat.size(); ++i) {
      const char ch = flat[i];
      spaced += ch;
      if (ch == '"' && (i == 0 || flat[i - 1] != '\\')) inString = !inString;
      if (!inString && (ch == ',' || ch == ':')) spaced += ' ';
    }
    return spaced;
  }
  const std::string inner = by + "  ";
  std::string out = j.is_object() ? "{\n" : "[\n";
  std::size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += inner;
    // Dumping the key gives it quotes and escapes. Iterators have a key only for objects, hence
    // the test.
    if (j.is_object()) out += Json(it.key()).dump() + ": ";
    out += compact(*it, inner);
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  return out + by + (j.is_object() ? "}" : "]");
}

std::string exampleText(const Json& example) { return compact(example, ""); }

}  // namespace

std::string referenceLine(const Json& c) {
  // Names up to 24 characters and families up to 14 line up in columns; longer ones push the rest
  // of their line to the right.
  return fmt::format("{:<24} {:<14} {}\n", c["type"].get<std::string>(), str(c, "family"), firstSentence(str(c, "about")));
}

std::string referenceEntry(const Json& c) {
  std::string out =
      fmt::format("{}  ({}{}{})\n", c["type"].get<std::string>(), str(c, "family"),
                  c["host"].get<bool>() ? ", the host's own" : "", c.contains("editor") ? ", runs in the editor" : "");
  if (!str(c, "about").empty()) out += indent(str(c, "about"), "  ");
  const auto needs = objectNeeds(c);
  if (!needs.empty()) {
    out += "\nIts object needs:\n";
    for (auto& n : needs) out += "  - " + n + "\n";
  }
  // A lambda cannot name itself, so it is handed itself as `self` to go down into nested records,
  // four blanks deeper each time.
  auto fields = [&](const Json& list, const std::string& by, auto& self) -> void {
    for (auto& f : list) {
      // Leaving here also skips whatever fields are nested in a private one.
      if (f.contains("private")) continue;
      out += fmt::format("{}{}  {}{}\n", by, f["name"].get<std::string>(), typeOf(f),
                         f.contains("default") ? "  = " + f["default"].dump() : "");
      const std::string line = lineOf(f);
      if (!line.empty()) out += by + "    " + line + "\n";
      if (f.contains("fields")) self(f["fields"], by + "    ", self);
    }
  };
  if (!c["fields"].empty()) {
    out += "\nFields (name  type  = default):\n";
    fields(c["fields"], "  ", fields);
  }
  if (!c["classFields"].empty()) {
    out += "\nClass-wide fields (one value for every instance of the class):\n";
    for (auto& f : c["classFields"]) {
      out += fmt::format("  {}  {}  = {}\n", f["name"].get<std::string>(), f["type"].get<std::string>(), f["value"].dump());
      if (!lineOf(f).empty()) out += "      " + lineOf(f) + "\n";
    }
  }
  if (!c["operations"].empty()) {
    out += "\nOperations (for event hooks \"Class.Operation\" and scenario calls):\n";
    for (auto& o : c["operations"]) {
      out += fmt::format("  {}({})\n", o["name"].get<std::string>(), argOf(o));
      if (!str(o, "doc").empty()) out += "      " + str(o, "doc") + "\n";
    }
  }
  if (!c["tags"].empty()) {
    out += "\nTags:\n";
    for (auto& t : c["tags"])
      out += fmt::format("  \"{}\" ({}): {}\n", t["tag"].get<std::string>(), t["role"].get<std::string>(),
                         t["doc"].get<std::string>());
  }
  if (c.contains("checked")) {
    out += "\nWhat `missionkit check` matches across the game:\n";
    for (auto& line : c["checked"]) out += "  - " + line.get<std::string>() + "\n";
  }
  // compact measures the example without the two blanks that indent adds afterwards.
  out += "\nExample (scene objects):\n" + indent(exampleText(c["example"]), "  ");
  return out;
}

std::string referenceMarkdown() {
  const Registry& r = Registry::instance();
  std::string out =
      "# Component classes\n\n"
      "Generated from the classes' declarations by `missionkit classes --markdown > docs/classes.md`; edit the\n"
      "declarations, not this file. `missionkit classes NAME` prints one class, `--json` all of it for tools.\n\n"
      "Each class lists its configured fields (their level-data names, type, default and what they are for),\n"
      "its class-wide fields, the operations that event hooks (`\"call\": \"Class.Operation\"`) and scenario `call`\n"
      "steps can name, the tags it relies on and a minimal piece of level data (scene objects) that uses it.\n"
      "Private fields are left out: level data cannot set them.\n\n";
  // The family's name is the link target and its title is what is shown, so the anchor written
  // with the heading below must use the name too.
  for (auto& fam : r.families()) out += fmt::format("- [{}](#{})\n", fam.title, fam.name);
  for (auto& fam : r.families()) {
    out += fmt::format("\n<a id=\"{}\"></a>\n## {}\n\n{}\n", fam.name, fam.title, fam.about);
    for (auto& [name, info] : r.all()) {
      // The registry is scanned once for each family. A class whose family is not among
      // r.families() gets no entry.
      if (info->family != fam.name) continue;
      const Json c = describeClass(*info);
      out += fmt::format("\n### {}\n\n", name);
      if (!str(c, "about").empty()) out += str(c, "about") + "\n";
      if (c.contains("editor")) out += "\nRuns in the editor too.\n";
      const auto needs = objectNeeds(c);
      if (!needs.empty()) {
        out += "\nIts object needs:\n\n";
        for (auto& n : needs) out += "- " + n + "\n";
      }
      // A bare bar would end the table cell, so the members "A | B" are written with a backslash
      // before the bar.
      auto cell = [](std::string s) {
        std::string e;
        for (char ch : s) e += ch == '|' ? std::string("\\|") : std::string(1, ch);
        return e;
      };
      // The table head waits for the first visible field, so a class with only private fields gets
      // no empty table. Nested calls share the flag and add their rows to the same table.
      bool any = false;
      auto fields = [&](const Json& list, const std::string& prefix, auto& self) -> void {
        for (auto& f : list) {
          if (f.contains("private")) continue;
          if (!any) out += "\n| Field | Type | Default | What it is |\n|---|---|---|---|\n";
          any = true;
          out += fmt::format("| `{}{}` | {} | {} | {} |\n", prefix, f["name"].get<std::string>(), cell(typeOf(f)),
                             f.contains("default") ? "`" + cell(f["default"].dump()) + "`" : "", cell(lineOf(f)));
          // Nested fields carry their path: "count" within "waves" is listed as waves[].count.
          if (f.contains("fields")) self(f["fields"], prefix + f["name"].get<std::string>() + "[].", self);
        }
      };
      fields(c["fields"], "", fields);
      if (!c["classFields"].empty()) {
        out += "\nClass-wide fields:\n\n";
        for (auto& f : c["classFields"])
          out += fmt::format("- `{}` ({}, starts at {}): {}\n", f["name"].get<std::string>(), f["type"].get<std::string>(),
                             f["value"].dump(), lineOf(f));
      }
      if (!c["operations"].empty()) {
        out += "\nOperations:\n\n";
        for (auto& o : c["operations"])
          out += fmt::format("- `{}({})`: {}\n", o["name"].get<std::string>(), argOf(o), str(o, "doc"));
      }
      if (!c["tags"].empty()) {
        out += "\nTags:\n\n";
        for (auto& t : c["tags"])
          out += fmt::format("- \"{}\" ({}): {}\n", t["tag"].get<std::string>(), t["role"].get<std::string>(),
                             t["doc"].get<std::string>());
      }
      if (c.contains("checked")) {
        out += "\nWhat `missionkit check` matches across the game:\n\n";
        for (auto& line : c["checked"]) out += "- " + line.get<std::string>() + "\n";
      }
      out += "\nExample:\n\n```json\n" + exampleText(c["example"]) + "\n```\n";
    }
  }
  return out;
}

}  // namespace mk
