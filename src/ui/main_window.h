// The program's one window: the run parameters, the button that starts a run and its progress.
#pragma once

#include <QSize>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

#include "files/files.h"
#include "run/session.h"
#include "ui/design_form.h"
#include "ui/fairest_tries.h"
#include "ui/run_controller.h"
#include "ui/seed_panel.h"
#include "ui/window_dialogs.h"
#include "ui/window_state.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QShowEvent;

namespace quarnel {

class MapPanel;
class PanelDialogs;
class PresetsView;
class RunChoices;
class TriesView;
class UsedValuesView;

// The window's size at start-up: the form (of size `form`) with room for the map panel on
// its right, as much of the screen's free area (`available`) as that takes, but never less
// than the form.
QSize OpeningWindowSize(QSize form, QSize available);

// The main window. Its constructor is the start-up: it loads the settings, shows them and
// stores them back (an error there is shown in an error box). The settings file and the
// reports stay beside the program when its folder is writable; otherwise the settings go to
// the user's configuration folder (~/.config/Quarnel/) and the reports to the user's
// documents (~/Documents/Quarnel/).
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // programFolder (ending in "/"), or the folder of the program file when empty; the
  // settings file and the reports through files (nullptr: the disk); the window's boxes
  // through dialogs and the map panel's through panelDialogs (nullptr: the desktop's).
  explicit TForm1(std::string programFolder = {}, QWidget* parent = nullptr,
                  FileSystem* files = nullptr, WindowDialogs* dialogs = nullptr,
                  PanelDialogs* panelDialogs = nullptr);
  // Drops a run in progress (nothing more is written) and waits for it to stop.
  ~TForm1() override;

  const std::string& ProgramFolder() const { return programFolder_; }
  // Where the settings file is kept (ending in "/").
  const std::string& SettingsFolder() const { return settingsFolder_; }
  // The run's line lists as the last run left them (empty before the first); not to be read
  // while a run is going.
  const RunLists& Lists() const;
  // The form's controls.
  const DesignForm& Form() const { return form_; }
  // What the window keeps between starts (WindowStatePath()); saved when it closes. Other
  // parts keep their controls' state with State().Keep(control).
  WindowState& State() { return state_; }

  // The click of Button2: starts one generation run off the window's thread. Refused while
  // a run is in progress. When the run has ended, its error or its confirmation is shown in
  // a box, and the seed of its map below the form.
  void Button2Click();
  // From the press of Button2 until its run has ended and its box was closed.
  bool RunInProgress() const;
  // Beside the form: the map of the last run or of a report opened, and its figures.
  MapPanel* MapSide() const { return mapPanel_; }
  // Below the form: the values the last run used.
  UsedValuesView* UsedValuesList() const { return usedView_; }
  // Below the seed: mirrored clusters and the number of tries of a press.
  RunChoices* Choices() const { return choices_; }
  // Below the seed: the named sets of values that fill the form.
  PresetsView* Presets() const { return presets_; }
  // Below the values used: the tries of the last press that made several maps.
  TriesView* Tries() const { return triesView_; }

 signals:
  // A run has ended (after its box was closed).
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A report (.rep) dragged onto the window opens in the map panel.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  // Below the form, in its column: the seed fields, next in the focus order after Edit4.
  void AddSeedPanel();
  // Beside the gauge: the planets placed so far, shown while a long run makes its clusters.
  void AddRunStatus();
  // In the room the form leaves: below it the list of what the last run used and the figures,
  // the map panel on its right; next in the focus order after the seed fields.
  void AddMapPanel();
  // The run controller and what the window shows of a run.
  void ConnectRuns();
  // Ctrl+O opens a report, Ctrl+S saves the picture, Ctrl+Q closes, F1 shows About.
  void AddShortcuts();
  // The program's name, version and licence, and the two folders it writes to.
  void ShowAbout();
  void FormCreate();
  // Closing is always allowed; nothing is stored, and a run in progress is dropped.
  bool FormCloseQuery();
  void ShowError(const std::exception_ptr& error);

  // The last press that completed, for its tries: the fields and values it used, where its
  // report went, whether its clusters were mirrored, and the try whose report stands.
  struct LastPress {
    RunFields fields;
    Settings used;
    RunPaths paths;
    bool mirror = false;
    int writtenTry = 0;
    std::string reportPath;
  };

  // Starts `job` off the window's thread as the run of a press (writtenTry 0) or as the
  // writing of try `writtenTry` of the last press; `fields` are those the list of values
  // used describes.
  void StartRun(RunFields fields, RunController::RunJob job, bool mirror, RunPaths paths,
                int writtenTry);
  // Shows try k of the last press (its map made again from its seed) in the map panel.
  void ChooseTry(int k, std::uint64_t seed);
  // Writes the report of try k of the last press instead of the one written.
  void WriteTry(int k, std::uint64_t seed);
  // As the run reports them: the gauge, the planets placed.
  void ShowProgress(int percent);
  void ShowPlanetsPlaced(std::int64_t placed, std::int64_t total);
  // The end of a run: its map to the panel, its seed and values shown, then its error or
  // its confirmation in a box. Its lists are kept (Lists()).
  void FinishRun(RunResult& result);
  // The list of values used, the map panel and the tries, after a run completed.
  void ShowRunMade(RunResult& result);
  // The button given back, the focus back on it if the run parked it.
  void ReleaseButton();
  // Drops a run in progress and waits for it to stop.
  void DropRun();
  // What the last start left: the splitters, the file dialogs' folder (else the reports'
  // folder), the last report written, when it is still there.
  void RestoreState();

  std::string programFolder_;
  FileSystem& files_;
  WindowDialogs& dialogs_;
  PanelDialogs* panelDialogs_;
  WindowState state_;
  std::string settingsFolder_;
  std::shared_ptr<const RunLists> lists_;  // shared with the map panel
  DesignForm form_;
  QWidget* sideColumn_ = nullptr;  // below the form, in its column
  SeedPanel* seedPanel_ = nullptr;
  MapPanel* mapPanel_ = nullptr;
  UsedValuesView* usedView_ = nullptr;
  RunChoices* choices_ = nullptr;
  PresetsView* presets_ = nullptr;
  TriesView* triesView_ = nullptr;
  LastPress lastPress_;
  // Of the run in progress: whether it mirrors, where it writes, which try it writes.
  LastPress pending_;
  QLabel* planetsPlaced_ = nullptr;
  QLabel* unspacedNote_ = nullptr;
  RunController* runs_ = nullptr;
  std::chrono::steady_clock::time_point runStart_;
  bool focusParked_ = false;  // the focus moved from Button2 to Gauge1 for the run
  bool closed_ = false;
  bool centred_ = false;
};

}  // namespace quarnel
