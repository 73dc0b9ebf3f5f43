// The map panel beside the form: the view of the last map (a run's, or a report read from
// disk) over its fairness figures, and the buttons that open a report and save a picture of
// the view. The heavy steps run on threads of the panel's own.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "map/map.h"
#include "map/report_reader.h"
#include "text/text.h"
#include "ui/error_text.h"

class QLabel;
class QPushButton;
class QSplitter;

namespace quarnel {

class EditMode;
class FiguresTable;
class MapView;
struct MapIndex;

enum class PictureFormat { kPng, kSvg };

// What the user chose for a picture of the view: where, in which format, at which size.
struct PictureChoice {
  QString path;
  PictureFormat format = PictureFormat::kPng;
  QSize size;  // in pixels; the view's own when empty
};

// The panel's dialogs: the real ones are modal file dialogs and message boxes; tests put in
// their own.
class PanelDialogs {
 public:
  virtual ~PanelDialogs() = default;
  // The folder the next file dialog opens in (empty: the working folder); each file chosen
  // in a dialog makes its folder the next one (Remember).
  void SetFolder(const QString& folder) { folder_ = folder; }
  const QString& Folder() const { return folder_; }
  // Where, how and how large to save a picture of a view of viewSize: the dialog proposes
  // proposedName in Folder() and offers the view's size, twice it, or a width up to
  // kMaxPictureWidth at the view's proportions. nullopt when the user cancelled. The default
  // asks ChoosePicture and keeps the view's size.
  virtual std::optional<PictureChoice> ChoosePictureAs(QWidget* parent,
                                                       const QString& proposedName,
                                                       QSize viewSize);
  // The report the user chose to open; empty when they cancelled.
  virtual QString ChooseReport(QWidget* parent) = 0;
  // Where the user chose to save the picture, and in which format; an empty path when they
  // cancelled.
  virtual QString ChoosePicture(QWidget* parent, PictureFormat& format) = 0;
  // An error box with an OK button.
  virtual void ShowError(QWidget* parent, const ErrorBoxText& box) = 0;
  // Where the user chose to save an edited report (a dialog that starts at `proposed` and
  // asks before replacing a file); empty when they cancelled. The default cancels.
  virtual QString ChooseEditedReport(QWidget* parent, const QString& proposed) {
    static_cast<void>(parent);
    static_cast<void>(proposed);
    return {};
  }
  // Whether the user agrees to drop the unsaved edits of the map. The default keeps them.
  virtual bool ConfirmDiscardEdits(QWidget* parent) {
    static_cast<void>(parent);
    return false;
  }

 protected:
  // Makes the folder of path (a file chosen; empty: none) the one the next dialog opens in.
  void Remember(const QString& path);

 private:
  QString folder_;
};

// The file dialogs and error boxes of the desktop.
PanelDialogs& DesktopDialogs();

// The steps that take long on a large map, each run off the window's thread; tests put in
// slow or failing ones.
struct MapWork {
  // Each step stops early (throwing Cancelled) once its stop token asks: the panel asks when
  // a newer request comes and when it goes.
  // Throws FileError when the file cannot be read.
  std::function<Map(const std::string& path, FileSystem& files, std::stop_token stop)>
      readReport = [](const std::string& path, FileSystem& files, std::stop_token stop) {
        return ReadReportFile(path, files, kMaxReportBytes, std::move(stop));
      };
  std::function<Map(const PlanetList& planets, double size, double clusterSize,
                    const std::optional<PerRace>& unspaced, std::stop_token stop)>
      mapFromRun = [](const PlanetList& lines, double size, double clusterSize,
                      const std::optional<PerRace>& unspaced, std::stop_token stop) {
        return MapFromRun(lines, size, clusterSize, unspaced, std::move(stop));
      };
  std::function<MapFigures(const Map& map, double radius, std::stop_token stop)> computeFigures =
      [](const Map& map, double radius, std::stop_token stop) {
        return ComputeFigures(map, radius, ScoreBy::kValue, std::move(stop));
      };
};

// A run's map before it is made: its planet list (RunLists::planets), the map size and
// cluster size it was made with, and per race the placements that kept no spacing.
struct RunMap {
  std::shared_ptr<const PlanetList> planets;
  double size = 0;
  double clusterSize = 0;
  std::optional<PerRace> unspaced;
  // The report the run wrote (UTF-8), which the edit mode edits.
  std::string reportPath;
};

class MapWorker;

// The panel. Every request (a run's map, a report to open, another radius R) goes to the
// panel's thread; meanwhile the status shows "…" and the older map stays in view. A newer
// request supersedes an older one: only the newest request's result is shown. A report
// that cannot be read is named in an error box and the map in view stays. The form's fields
// are never touched.
class MapPanel : public QWidget {
  Q_OBJECT

 public:
  // Reports are read and pictures saved through `files`; dialogs: nullptr for
  // DesktopDialogs().
  explicit MapPanel(FileSystem& files, QWidget* parent = nullptr, PanelDialogs* dialogs = nullptr,
                    MapWork work = {});
  // Waits for the steps in progress on the panel's threads, if any, and drops their results.
  ~MapPanel() override;

  // A run's map, made from its lines (MapFromRun) on the panel's thread, with R = the run's
  // cluster size. A note (such as why the map is empty) follows "Последний запуск" in the
  // status.
  void ShowRun(RunMap run, const QString& note = {});
  // A run's map already made.
  void ShowRun(std::shared_ptr<const Map> map);
  // A map that `make` makes on the panel's thread (such as a try of a press, made again from
  // its seed), with R = its cluster size; `source` says what it is, reportPath is its report
  // (UTF-8; empty when it was not written).
  void ShowMade(std::function<std::shared_ptr<const Map>()> make, QString source,
                std::string reportPath = {});
  // Reads the report at path (UTF-8) with R = the radius last set for a report (25 at
  // first).
  void OpenReport(const QString& path);
  // The file dialog, then OpenReport.
  void ChooseAndOpenReport();
  // An edited state of the map in view: `make` (run on the panel's thread) makes it, R is
  // radius. keepView: the view stays where it is (else it fits the map).
  void ShowEdited(std::function<std::shared_ptr<const Map>()> make, double radius,
                  QString source, bool keepView);
  // The report file of the map in view (a run's report, or the report opened); empty when
  // there is none.
  QString ReportPath() const { return reportPath_; }
  // R of the figures in view.
  double Radius() const;
  // The file dialog, then SavePicture: the picture's name proposed is the report's (a run's
  // or the one opened) with ".png", else "map.png".
  void ChooseAndSavePicture();
  // Saves the view as it is now at path (UTF-8), on a thread of its own; an error is shown
  // in an error box. Refused (false) while another picture is being saved: the save button
  // is disabled meanwhile.
  bool SavePicture(const QString& path, PictureFormat format);
  // The same at a size of its own (the view as it is, scaled to that size).
  bool SavePicture(const QString& path, PictureFormat format, QSize size);

  // True from a request until its result (or error) is shown.
  bool Busy() const { return shown_ != requested_; }
  // True from SavePicture until the picture is saved or its error shown.
  bool Saving() const { return saving_; }

  MapView* View() const { return view_; }
  FiguresTable* Figures() const { return figures_; }
  // Takes the figures out of the panel, which then shows the view below its buttons and the
  // map-wide counts below the view, for the caller to place the tables (the panel still
  // fills them); returns them.
  FiguresTable* DetachFigures();
  QLabel* Status() const { return status_; }
  QPushButton* OpenButton() const { return openButton_; }
  QPushButton* SaveButton() const { return saveButton_; }
  EditMode* Editing() const { return edit_; }
  // The panel's controls in their tab order, for the window to chain after its own: those of
  // the view (ViewTabOrder), then the figures' (FiguresTable::TabOrder).
  std::vector<QWidget*> TabOrder() const;
  // The buttons and the view.
  std::vector<QWidget*> ViewTabOrder() const;

 signals:
  // The newest request's result, or its error, has been shown.
  void RequestDone();
  // A run's map is in the view, before its figures are worked out (RequestDone follows).
  void MapShown();
  // A picture has been saved (error empty) or its error shown.
  void PictureSaved(const QString& error);

 private:
  struct Result;
  void BuildControls();
  void BuildButtons();
  void BuildViews();
  void LayOut();
  // Hands `make` (run on the panel's thread) over as the newest request.
  // `make` gets the request's stop token, which asks it to stop once a newer request is
  // handed over or the panel goes. coming: what the status will say of the result, when
  // that is known now (else empty).
  void Request(std::function<Result(std::stop_token stop)> make, QString source,
               const QString& coming = {});
  // Shows the result of `request` (Show), unless a newer one was asked for meanwhile. New
  // figures that ask for another width than the table does now change it, and with it the
  // column it stands in: the whole window is laid out and painted anew. Done in the turn of
  // the event loop that shows the figures, that makes one long turn; so the change of width
  // has a turn of its own. Wider figures: the table takes the room first, showing what it
  // showed, and they are shown in a later turn. Narrower ones: shown at once in the room of
  // the ones before, which goes in a later turn.
  void Deliver(std::uint64_t request, std::shared_ptr<Result> result);
  // The result's map and figures in view; the figures' table keeps keptWidth (when not 0)
  // until a later turn.
  void Show(std::uint64_t request, std::shared_ptr<Result> result, int keptWidth = 0);
  // The width the figures of the result will ask for; 0 for a result without figures, a
  // table not in view, or a map like the one in view (the same number of planets, map size,
  // cluster size and kind), whose figures are taken to ask for about the same width.
  int ComingWidth(const Result& result);
  // The figures' table and the window around it laid out for that width now.
  void MakeRoom(int width);
  // Puts the map of `request` in the view ahead of its figures, unless a newer one was asked
  // for meanwhile.
  void ShowMapFirst(std::uint64_t request, std::shared_ptr<const Map> map,
                    std::shared_ptr<MapIndex> index);
  void PictureDone(const ErrorBoxText& error);
  // The status says what is in view (text), or that a request is on its way, keeping the
  // room of what it said and of what it will say (coming, when known).
  void ShowStatus(const QString& text);
  void ShowWaiting(const QString& coming);

  FileSystem& files_;
  PanelDialogs& dialogs_;
  MapWork work_;
  MapView* view_;
  FiguresTable* figures_;
  QLabel* status_;
  QPushButton* openButton_;
  QPushButton* saveButton_;
  QSplitter* splitter_;
  // The map in view and what it is ("Отчёт …", "Последний запуск").
  std::shared_ptr<const Map> map_;
  // map_'s index while a run's map stands in the view ahead of its figures: should they fail,
  // map_ goes back into the view with it, not indexed again on this thread (tens of
  // milliseconds at a million planets).
  std::unique_ptr<MapIndex> heldIndex_;
  QString source_;
  QString pendingSource_;  // what the newest request's map will be
  // R for a report read from disk, as the user last set it.
  double reportRadius_ = kDefaultRadius;
  std::uint64_t requested_ = 0;  // the newest request
  std::uint64_t shown_ = 0;      // the request whose result was last shown
  bool saving_ = false;
  std::stop_source stop_;  // the newest request's
  std::unique_ptr<MapWorker> worker_;
  std::unique_ptr<MapWorker> saver_;
  // Where the maps the window's thread lets go last are freed (LetGoAside).
  std::shared_ptr<MapWorker> aside_;
  std::thread::id home_;
  QString reportPath_, pendingReportPath_;
  EditMode* edit_;
};

}  // namespace quarnel
