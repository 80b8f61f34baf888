#pragma once
// The level editor: one scene of a game open in edit mode, the object selected, and every change
// the author makes as a command that undo and redo walk. The viewer's handles and inspector and a
// scenario's editor steps both go through it, so an editing session replays; saving goes through
// the scene writer, which keeps every key that was not changed.
//
// A change to what the host holds of an object (name, tag, layer, active, position, rotation) or to
// a component's field is made on the live object, so that what the edit-mode hooks have done to
// the rest stays. A change to the scene's shape (objects added, copied or removed, components
// added or removed, a collider, body, look or rect) is made on the scene's level data, which is
// checked as the loader checks a file and opened again.
#include "host/io/output_file.h"
#include "host/level/game.h"
#include "platform/types.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mk {

class World;
class SceneObject;

// A change the editor will not make, and why (an unknown object, a value the field refuses, a
// removal that leaves a reference behind). Nothing was changed.
class EditRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Editor {
 public:
  // The world of a run, playing or editing; `game` is the game it was started from.
  void attach(World& world, std::shared_ptr<const Game> game);
  void detach();
  bool attached() const { return world_ != nullptr; }
  World* world() const { return world_; }

  // Edit mode on (the scene stops and opens as the author edits it: the one edited before, else
  // the active one) or off (play starts from the edited state).
  void setEditing(bool on);
  bool editing() const;
  // The scene being edited: its file and build index (-1 before one is opened).
  int sceneIndex() const { return index_; }
  const std::filesystem::path& sceneFile() const { return file_; }

  const std::string& selected() const { return selected_; }
  void select(const std::string& id);  // "" selects nothing

  // The changes, each one command. Positions are world positions, rotations local Euler degrees.
  void move(const std::string& id, Vec3 position);
  void rotate(const std::string& id, Vec3 eulerDegrees);
  void scale(const std::string& id, Vec3 factors);  // the collider's size along its own axes
  // `key` is an own key of the object ("tag", "position", "look", ...) or "Class.field" of its
  // first component of that class; `value` is as level data gives it (null removes a key that may
  // be left out).
  void setField(const std::string& id, const std::string& key, const nlohmann::json& value);
  // `object` is level data of one object (children too); under `parent` or among the roots.
  void add(const nlohmann::json& object, const std::string& parent = {});
  // A copy of the object's tree placed after it: its root takes `newId`, every other object
  // "id-newId"; references inside the tree point into the copy.
  void duplicate(const std::string& id, const std::string& newId);
  void remove(const std::string& id);
  void addComponent(const std::string& id, const std::string& type);
  void removeComponent(const std::string& id, const std::string& type);
  // Counts the changes (made, undone, redone, opened again), for a caller that keeps what it shows.
  long version() const { return version_; }
  bool undo();  // false when there is nothing to undo
  bool redo();
  bool canUndo() const { return !done_.empty(); }
  bool canRedo() const { return !undone_.empty(); }
  std::string undoLabel() const { return done_.empty() ? std::string() : done_.back().label; }
  std::string redoLabel() const { return undone_.empty() ? std::string() : undone_.back().label; }

  // Writes the scene over its file through the scene writer, when that changes it; false when the
  // file already says the same. Refused (file untouched) when the result would not load, and when
  // the file is no longer what the editor read (another program changed, moved or removed it).
  bool save();
  // Where save() writes: over the scene's own file (an empty folder, the default), or to the scene
  // file's path under `folder` as it lies under the game's folder, the game's own files left as
  // they are (a scripted run's --save-to).
  void saveInto(std::filesystem::path folder) { saveFolder_ = std::move(folder); }
  std::filesystem::path saveTarget() const;
  long saves() const { return saves_; }
  // The stamp of the scene's file as the last save left it (or as it was read): a file whose stamp
  // differs was written by someone else since.
  const std::optional<FileStamp>& savedStamp() const { return disk_.stamp; }
  // The level data the scene would be saved as now.
  nlohmann::ordered_json levelData() const;
  // Whether the scene differs from what save() would write over.
  bool unsaved() const;

  // The files changed on disk and were read again (`fresh`): the scene opens again from them, in
  // the mode it was in; the edits of a scene whose file changed, and their history, are dropped.
  void reload(std::shared_ptr<const Game> fresh, const std::vector<std::filesystem::path>& changed);

  // What `check` says of the objects of the edited scene, by object id ("" for the scene itself).
  // Worked out again after each change.
  const std::map<std::string, std::vector<std::string>>& notes();
  // The last refusal, for a viewer to show.
  const std::string& lastRefusal() const { return refusal_; }
  void refused(std::string why) { refusal_ = std::move(why); }

 private:
  struct Change {
    std::string label;
    // A property of one live object: its id, key and level-data values before and after (no key:
    // the scene was opened again from its level data),
    std::string id, key;
    nlohmann::json before, after;
    // and the scene's level data before and after, which the writer keeps to once it is undone.
    nlohmann::ordered_json sceneBefore, sceneAfter;
  };
  void needEditing() const;
  // The edited scene's file read, and what it held taken down (its stamp and a hash of its bytes).
  nlohmann::ordered_json readFromDisk();
  void refuseIfChangedOnDisk();
  SceneObject& object(const std::string& id) const;
  nlohmann::json property(const SceneObject& o, const std::string& key) const;
  void applyProperty(const std::string& id, const std::string& key, const nlohmann::json& value);
  void propertyChange(std::string label, const std::string& id, const std::string& key, const nlohmann::json& value);
  // Opens the edited scene from `doc` (checked first); the change is pushed when `label` is given.
  void sceneChange(std::string label, nlohmann::ordered_json doc);
  void open(const nlohmann::ordered_json& doc, bool editing);
  void push(Change c);
  void refreshNotes();

  World* world_ = nullptr;
  std::shared_ptr<const Game> game_;  // the game as last opened: edited level data included
  int index_ = -1;
  std::filesystem::path file_;
  // The level data the edited scene was last opened from: the writer keeps its keys.
  nlohmann::ordered_json base_;
  std::string selected_, refusal_;
  std::vector<Change> done_, undone_;
  long saves_ = 0, version_ = 0;
  // The edited scene's file as last read or written.
  struct Disk {
    std::optional<FileStamp> stamp;
    std::size_t hash = 0;
  } disk_;
  std::filesystem::path saveFolder_;
  std::map<std::string, std::vector<std::string>> notes_;
  bool notesDue_ = true;
};

// The object ids of a scene's level data that `check`'s warnings name (by the JSON pointer of each
// warning: the innermost object it lies in), "" for those that name no object.
std::map<std::string, std::vector<std::string>> notesByObject(const nlohmann::json& scene,
                                                              const std::vector<LevelWarning>& warnings);

}  // namespace mk
