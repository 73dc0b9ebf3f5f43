// The program's one window: the run parameters, the button that starts a run and its progress.
#pragma once

#include <QSize>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "run/run.h"
#include "run/session.h"
#include "run/used_values.h"
#include "ui/fairest_tries.h"
#include "ui/seed_panel.h"

class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace quarnel {

class MapPanel;
class RunChoices;
class TriesView;
class UsedValuesView;

// text in Windows-1251 bytes (Utf8ToCp1251); a character that Windows-1251 cannot hold
// becomes one '?'.
std::string ToCp1251(const QString& text);

// Windows-1251 bytes as text (Cp1251ToUtf8).
QString FromCp1251(std::string_view bytes);

// The window's size at start-up: the form (of size `form`) with room for the map panel on
// its right, as much of the screen's free area (`available`) as that takes, but never less
// than the form.
QSize OpeningWindowSize(QSize form, QSize available);

// A spin field over the whole 32-bit range, step 1. A text that is not an integer (a cleared
// field, a lone sign) is accepted while typing and reads as 0.
class SpinField : public QSpinBox {
  Q_OBJECT

 public:
  explicit SpinField(QWidget* parent = nullptr);
  // The integer the text spells, 0 when it spells none.
  std::int32_t ReadValue() const;

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;
};

// The main window. Its constructor is the start-up: it loads the settings, shows them and
// stores them back (an error there is shown in an error box). The settings file and the
// reports stay beside the program when its folder is writable; otherwise the settings go to
// the user's configuration folder (~/.config/Quarnel/) and the reports to the user's
// documents (~/Documents/Quarnel/).
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // programFolder (ending in "/"), or the folder of the program file when empty; the
  // settings file and the reports through files (nullptr: the disk).
  explicit TForm1(std::string programFolder = {}, QWidget* parent = nullptr,
                  FileSystem* files = nullptr);
  // Drops a run in progress (nothing more is written) and waits for it to stop.
  ~TForm1() override;

  const std::string& ProgramFolder() const { return programFolder_; }
  // Where the settings file is kept (ending in "/").
  const std::string& SettingsFolder() const { return settingsFolder_; }
  // The run's line lists as the last run left them; not to be read while a run is going.
  const RunLists& Lists() const { return lists_; }

  // The click of Button2: starts one generation run off the window's thread. Refused while
  // a run is in progress. When the run has ended, its error or its confirmation is shown in
  // a box, and the seed of its map below the form.
  void Button2Click();
  // From the press of Button2 until its run has ended and its box was closed.
  bool RunInProgress() const { return running_; }
  // Beside the form: the map of the last run or of a report opened, and its figures.
  MapPanel* MapSide() const { return mapPanel_; }
  // Below the form: the values the last run used.
  UsedValuesView* UsedValuesList() const { return usedView_; }
  // Below the seed: mirrored clusters and the number of tries of a press.
  RunChoices* Choices() const { return choices_; }
  // Below the values used: the tries of the last press that made several maps.
  TriesView* Tries() const { return triesView_; }

  QFrame *Panel1, *Panel2, *Panel3, *Panel4, *Panel5, *Panel6;
  QPushButton* Button2;
  QGroupBox* GroupBox1;
  QProgressBar* Gauge1;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
  SpinField *SpinEdit1, *SpinEdit2, *SpinEdit3, *SpinEdit4, *SpinEdit5, *SpinEdit6, *SpinEdit7;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10,
      *Label11, *Label12;

 signals:
  // A run has ended (after its box was closed).
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildFrame();
  // The group box: the size and name fields, the pair coefficient and the planet counts.
  void BuildSettingsFields();
  // Every control at its design place, in pixels scaled to the window's font.
  void PlaceControls();
  // Focus on Button2, then the fields in the order of the design.
  void SetFocusOrder();
  // Below the form, in its column: the seed fields, next in the focus order after Edit4.
  void AddSeedPanel();
  // Beside the gauge: the planets placed so far, shown while a long run makes its clusters.
  void AddRunStatus();
  // In the room the form leaves: below it the list of what the last run used and the figures,
  // the map panel on its right; next in the focus order after the seed fields.
  void AddMapPanel();
  void FormCreate();
  // Closing is always allowed; nothing is stored, and a run in progress is dropped.
  bool FormCloseQuery();
  void ShowError(const std::exception_ptr& error);

  // What a finished run leaves for the map panel: a copy of its planet lines, made on the
  // run's thread, and the values it used, with why the map is empty (for the list of values)
  // and the placements without spacing beside the estimate (for the note beside the gauge),
  // and the tries of a press that made several maps. Empty unless the run completed.
  struct RunMapLines {
    std::shared_ptr<const TextLines> planets;
    UsedValues used;
    std::vector<std::string> warnings;
    std::string unspacedNote;
    std::vector<TryScore> tries;
  };
  // What a run does on its thread: its outcome, with the tries it made in *tries.
  using RunJob = std::function<RunOutcome(FileSystem& files, const RunCallbacks& callbacks,
                                          std::vector<TryScore>* tries)>;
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

  // A field of the form and the parameter it holds: an edit field or a spin field.
  struct FormField {
    setting::Id id;
    QLineEdit* edit;
    SpinField* spin;
  };
  std::array<FormField, kSettingsCount> FormFields() const;
  RunFields ReadFields() const;
  // Starts `job` off the window's thread as the run of a press (writtenTry 0) or as the
  // writing of try `writtenTry` of the last press; `fields` are those the list of values
  // used describes.
  void StartRun(RunFields fields, RunJob job, bool mirror, RunPaths paths, int writtenTry);
  // Shows try k of the last press (its map made again from its seed) in the map panel.
  void ChooseTry(int k, std::uint64_t seed);
  // Writes the report of try k of the last press instead of the one written.
  void WriteTry(int k, std::uint64_t seed);
  // On the window's thread, as the run's worker reports it.
  void ShowPlanetsPlaced(std::int64_t placed, std::int64_t total);
  // On the window's thread, after the worker of run `run` has finished: its outcome, or the
  // error that ended it, and its map for the map panel. Its confirmation is shown, and its
  // lists are kept (Lists()).
  void FinishRun(int run, RunOutcome outcome, const std::exception_ptr& error, RunMapLines map);
  // The list of values used, the map panel and the tries, after run `outcome` completed.
  void ShowRunMade(const RunOutcome& outcome, RunMapLines map);
  // Raises the cancel flag of a run in progress and waits for its worker to stop.
  void DropRun();

  std::string programFolder_;
  FileSystem& files_;
  std::string settingsFolder_;
  RunLists lists_;
  QWidget* sideColumn_ = nullptr;  // below the form, in its column
  SeedPanel* seedPanel_ = nullptr;
  MapPanel* mapPanel_ = nullptr;
  UsedValuesView* usedView_ = nullptr;
  RunChoices* choices_ = nullptr;
  TriesView* triesView_ = nullptr;
  LastPress lastPress_;
  // Of the run in progress: whether it mirrors, where it writes, which try it writes.
  LastPress pending_;
  QLabel* planetsPlaced_ = nullptr;
  QLabel* unspacedNote_ = nullptr;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  int run_ = 0;  // the number of the latest run
  std::chrono::steady_clock::time_point runStart_;
  bool running_ = false;
  bool focusParked_ = false;  // the focus moved from Button2 to Gauge1 for the run
  bool closed_ = false;
  bool centred_ = false;
};

}  // namespace quarnel
