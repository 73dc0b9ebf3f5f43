// Editing a map by hand: a report read into an editable map, commands with undo and redo,
// the warnings of a map after each edit, and the report written back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "map/map.h"
#include "mapgen/random.h"
#include "report/lines.h"
#include "text/text.h"

namespace quarnel {

// An edit cannot apply (an unknown planet number, a name with a blank, …). what() is the text
// for the user, in English; the map is as it was.
class EditError : public Error {
 public:
  using Error::Error;
};

// One planet of an editable map: its owner (1 .. kRaceCount, or kUninhabitedOwner) and every
// field of its Full line. A planet read from the uninhabited block, whose Brief line has no
// population, industry, production, colonists or L, holds 0 and no production there until
// it is given to a race.
struct EditPlanet {
  int owner = kUninhabitedOwner;
  PlanetFields fields;
};

// What a race's player line derives from its planets.
struct RaceTotals {
  std::int32_t planets = 0;
  double population = 0, industry = 0;
  friend bool operator==(const RaceTotals&, const RaceTotals&) = default;
};

// The totals of each race's planets (element 0 is Race001).
std::array<RaceTotals, kRaceCount> TotalsOf(std::span<const EditPlanet> planets);

// A report as an editable map: its planets, and what else it holds, kept so that a report
// saved without an edit is written as it was read.
struct EditableReport {
  // The lines before the "Size:" line (the title, the version line, empty lines), as read.
  TextLines headLines;
  // The "Size:" line as read; empty when the report has none.
  std::string sizeLine;
  std::int32_t size = 0;     // the map size of that line
  std::int32_t players = 0;  // its "Players:" count
  // The valid player lines, as read.
  TextLines playerLines;
  // The planets in the order they were read (Race001's block … the uninhabited block).
  std::vector<EditPlanet> planets;
  // Non-empty lines that could not be read (in a block, a line that is not a planet line of
  // its columns; a block of an unknown owner; lines between the blocks that are none of the
  // report's); a save leaves them out.
  std::int64_t unreadLines = 0;
  // What the "Size:" line and the player lines derived from as read: a save writes such a
  // line again only when that changed, so that a report saved without an edit keeps them.
  std::size_t readPlanets = 0;
  std::array<RaceTotals, kRaceCount> readTotals{};
};

// The editable map of a report's bytes (Windows-1251; CR LF, LF or CR line ends). Never
// fails: what it cannot read is counted in unreadLines.
EditableReport ParseEditableReport(std::string_view bytes);

// How a report is written back.
struct SaveOptions {
  // Number the planets 1, 2, … in the order of their numbers (closing the gaps that
  // deleted planets leave); otherwise every planet keeps its number.
  bool renumber = false;
};

// The report's lines: the head lines; the "Size:" line (written again when the planet count
// changed, else as read); an empty line; the status of players, each race's line written
// again when its planets, population or industry changed, else as read; then the blocks of
// Race001 … Race012 (Full) and of the uninhabited planets (Brief), each listing its planets
// in the order of their numbers (the order of the planet list).
TextLines WriteEditableReport(const EditableReport& report, const SaveOptions& options = {});

// Where an edited report is proposed to go: the report's path without ".rep", +
// "-edited.rep", so that the original stays as it is.
std::string EditedReportPath(std::string_view reportPath);

// The planets (their positions in report.planets) within the box spanned by two corners,
// edges included.
std::vector<std::size_t> PlanetsInBox(const EditableReport& report, double x0, double y0,
                                      double x1, double y1);

// The game name of the report's title ("Orbivex <name> FULL Report Turn …"); empty when the
// title is not of that form.
std::string ReportGameName(const EditableReport& report);

// The map the figures and the view read: the planets in report order, each with its line
// as a save writes it.
Map ToMap(const EditableReport& report);

// What a new planet is.
struct NewPlanet {
  PlanetKind kind = PlanetKind::kNormal;  // kHomeWorld … kTrash
  double x = 0, y = 0;
  // For S, B, N, R, T: drawn in the kind's ranges when not given. Worlds take the world
  // constants.
  std::optional<double> size, resources;
  // A race (1 .. kRaceCount) or kUninhabitedOwner; worlds need a race.
  int owner = kUninhabitedOwner;
  // Drawn (MakePlanetName of the kind's prefix) when not given.
  std::optional<std::string> name;
};

// A planet moved by MoveMany.
struct PlanetMove {
  std::int32_t number = 0;
  double x = 0, y = 0;
};

// The warnings of a map; never a reason to refuse an edit. Lists hold at most kListed
// entries; the counts are complete.
struct EditWarnings {
  static constexpr std::size_t kListed = 20;
  // Planets closer than their spacing (the spacing between two worlds, else between planets,
  // of a cluster of the given size) to another planet, and some such pairs, as numbers.
  std::int64_t tooClose = 0;
  std::vector<std::array<std::int32_t, 2>> tooCloseListed;
  // Planets off the map square [0, size]².
  std::int64_t offMap = 0;
  std::vector<std::int32_t> offMapListed;
  // Names borne by more than one planet.
  std::int64_t repeatedNames = 0;
  std::vector<std::string> repeatedNamesListed;
  // Races (1 .. kRaceCount) with neither a home world nor a daughter world.
  std::vector<int> racesWithoutHome;

  bool Any() const {
    return tooClose > 0 || offMap > 0 || repeatedNames > 0 || !racesWithoutHome.empty();
  }
};

// The warnings of the map for clusters of size clusterSize (the spacings of its clusters:
// clusterSize / 5, at least 10 between worlds and at least 5 otherwise).
EditWarnings CheckMap(const EditableReport& report, double clusterSize);

// The warnings as lines for the user, in English (nothing when there are none).
std::vector<std::string> WarningTexts(const EditWarnings& warnings);

// An editable map with its commands. Every command applies one edit, undone and redone as a
// whole; a command that cannot apply throws EditError and changes nothing. Positions are
// kept to two decimals, as the report writes them.
class MapEditor {
 public:
  explicit MapEditor(EditableReport report);

  // The map as it stands (deleted planets are gone from its planet list).
  const EditableReport& Report() const { return current_; }

  // Moves planet `number` to (x, y).
  void Move(std::int32_t number, double x, double y);
  // Moves several planets as one edit.
  void MoveMany(std::span<const PlanetMove> moves);
  // Deletes planet `number`.
  void Delete(std::int32_t number);
  // Deletes several planets as one edit.
  void DeleteMany(std::span<const std::int32_t> numbers);
  // Adds a planet with the next free number (one above the largest); returns that number.
  // Draws come from `random` (size, resources, then the name's two numbers).
  std::int32_t Add(const NewPlanet& planet, RandomSource& random);
  // Gives planet `number` to `owner` (a race or kUninhabitedOwner). A planet that goes to a
  // race without a production takes "Drive", as every generated planet has.
  void SetOwner(std::int32_t number, int owner);
  void SetSize(std::int32_t number, double size);
  void SetResources(std::int32_t number, double resources);
  // A name is one word: not empty, no blank or tab.
  void SetName(std::int32_t number, std::string_view name);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Take back the last edit, or apply again the last one taken back. False when there is none.
  bool Undo();
  bool Redo();
  // Which state of its edits the map is in: 0 as read, and a new value after every edit
  // (an undo or redo goes back to the value of the state it returns to).
  std::uint64_t State() const { return undo_.empty() ? 0 : undo_.back().id; }
  // The map differs from the state last marked saved (at first: as read).
  bool Modified() const { return State() != saved_; }
  // The report was saved in `state` (a State() value).
  void MarkSaved(std::uint64_t state) { saved_ = state; }
  // The position in Report().planets of planet `number`; nullopt when there is none.
  std::optional<std::size_t> Find(std::int32_t number) const;

 private:
  struct Change {
    std::size_t slot;
    std::optional<EditPlanet> before, after;
  };
  struct Edit {
    std::uint64_t id = 0;
    std::vector<Change> changes;
  };

  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  std::size_t SlotOf(std::int32_t number) const;
  std::vector<std::size_t> SlotsOf(std::span<const std::int32_t> numbers) const;
  EditPlanet& Changed(Edit& edit, std::size_t slot);
  void Commit(Edit edit);
  void Apply(const Edit& edit, bool forward);
  void Place(std::size_t slot);
  void Rebuild();

  // Every planet ever on the map, by slot; deleted ones are empty. current_.planets is the
  // live ones in slot order, rebuilt after each change.
  std::vector<std::optional<EditPlanet>> slots_;
  std::vector<std::size_t> liveSlots_;
  EditableReport current_;
  std::vector<Edit> undo_, redo_;
  std::uint64_t lastId_ = 0;
  std::uint64_t saved_ = 0;
};

}  // namespace quarnel
