#include "ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStringList>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "files/files.h"
#include "ui/edit_mode.h"
#include "ui/figures_table.h"
#include "ui/map_panel.h"
#include "ui/presets_view.h"
#include "ui/run_choices.h"
#include "ui/tries_view.h"
#include "ui/used_values_view.h"
#include "ui/user_folders.h"
#include "ui/wrapped_label.h"

namespace quarnel {

QSize OpeningWindowSize(QSize form, QSize available) {
  // Room for the map panel on the form's right, up to what the screen leaves free at 95 %
  // (on a 1280 × 800 screen all of that); on larger screens the window stays at that size.
  constexpr int kPanelWidth = 1040, kMostHeight = 1000;
  const int width = std::min(form.width() + kPanelWidth, available.width() * 95 / 100);
  const int height = std::min(kMostHeight, available.height() * 95 / 100);
  return QSize(std::max(form.width(), width), std::max(form.height(), height));
}

TForm1::TForm1(std::string programFolder, QWidget* parent, FileSystem* files,
               WindowDialogs* dialogs, PanelDialogs* panelDialogs)
    : QWidget(parent),
      programFolder_(std::move(programFolder)),
      files_(files ? *files : RealFileSystem()),
      dialogs_(dialogs ? *dialogs : DesktopWindowDialogs()),
      panelDialogs_(panelDialogs ? panelDialogs : &DesktopDialogs()),
      state_(WindowStatePath(), files_),
      form_(*this) {
  BuildControls();
  FormCreate();
  RestoreState();
}

namespace {
constexpr std::string_view kGeometryKey = "window/geometry";
constexpr std::string_view kFolderKey = "dialogs/folder";
constexpr std::string_view kLastReportKey = "run/lastReport";
}  // namespace

void TForm1::RestoreState() {
  for (QSplitter* splitter : findChildren<QSplitter*>()) state_.Keep(splitter);
  // The choices around the form and the panel's, from one start to the next.
  const FiguresTable* figures = mapPanel_->Figures();
  for (QWidget* choice : {static_cast<QWidget*>(choices_->MirrorBox()),
                          static_cast<QWidget*>(choices_->TriesField()),
                          static_cast<QWidget*>(figures->AllColumnsBox()),
                          static_cast<QWidget*>(figures->ScoreByBox())}) {
    state_.Keep(choice);
  }
  const auto folder = state_.Text(kFolderKey);
  if (folder && files_.Exists(folder->toStdString())) {
    panelDialogs_->SetFolder(*folder);
  } else {
    // Where the runs write their reports (made only when a run writes there).
    const std::string reports =
        files_.FolderWritable(programFolder_) ? programFolder_ : UserReportsFolder();
    panelDialogs_->SetFolder(QString::fromStdString(reports));
  }
  const auto last = state_.Text(kLastReportKey);
  if (last && files_.Exists(last->toStdString())) mapPanel_->OpenReport(*last);
}

TForm1::~TForm1() { DropRun(); }

bool TForm1::RunInProgress() const { return runs_->Running(); }

const RunLists& TForm1::Lists() const {
  static const RunLists kNone;
  return lists_ ? *lists_ : kNone;
}

void TForm1::BuildControls() {
  AddSeedPanel();
  AddRunStatus();
  ConnectRuns();
  connect(form_.Button2(), &QPushButton::clicked, this, &TForm1::Button2Click);
  const QSize form = sizeHint();
  AddMapPanel();
  AddShortcuts();
  const QScreen* s = screen();
  resize(OpeningWindowSize(form, s ? s->availableGeometry().size() : form)
             .expandedTo(minimumSizeHint()));
}

// Below the form, in its column: the seed fields, the values of the last run, the figures.
void TForm1::AddSeedPanel() {
  sideColumn_ = new QWidget(form_.Panel5());
  sideColumn_->setObjectName("SideColumn");
  auto* side = new QVBoxLayout(sideColumn_);
  side->setContentsMargins(0, 2, 0, 0);
  side->setSpacing(4);
  form_.Room()->addWidget(sideColumn_, 3, 0);
  seedPanel_ = new SeedPanel(sideColumn_);
  side->addWidget(seedPanel_);
  QWidget::setTabOrder(form_.Edit4(), seedPanel_->SeedField());
  QWidget::setTabOrder(seedPanel_->SeedField(), seedPanel_->SeedUsedField());
}

// The map panel on the form's right, from the top of the window down; its figures in the
// form's column, below the values of the last run. The tab order goes down that column, then
// through the panel.
void TForm1::AddMapPanel() {
  auto* side = static_cast<QVBoxLayout*>(sideColumn_->layout());
  usedView_ = new UsedValuesView(sideColumn_);
  side->addWidget(usedView_);
  mapPanel_ = new MapPanel(files_, form_.Panel5(), panelDialogs_);
  FiguresTable* figures = mapPanel_->DetachFigures();
  side->addWidget(figures, 1);
  figures->show();
  // Unsaved edits of the map mark the caption, as long as they last.
  connect(mapPanel_->Editing(), &EditMode::ModifiedChanged, this,
          [this, caption = windowTitle()](bool modified) {
            setWindowTitle(modified ? caption + QStringLiteral(" *") : caption);
          });
  // How a press makes its map, on the row of the values' title (the form's column has no
  // other room to spare); kept for the session only.
  choices_ = new RunChoices(usedView_);
  usedView_->AddToTitleRow(choices_);
  triesView_ = new TriesView(sideColumn_);
  side->insertWidget(side->indexOf(usedView_) + 1, triesView_);
  connect(triesView_, &TriesView::TryChosen, this, &TForm1::ChooseTry);
  connect(triesView_, &TriesView::WriteRequested, this, &TForm1::WriteTry);
  // Named sets of values to fill the form with, on the free right end of the button's strip
  // (over the strip, not in it); the column below and the map panel have no room to spare.
  presets_ = new PresetsView(PresetsPath(), files_, form_, dialogs_, form_.Panel5());
  form_.Room()->addWidget(presets_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
  presets_->raise();
  form_.Room()->addWidget(mapPanel_, 0, 1, 4, 1);
  std::vector<QWidget*> order = {seedPanel_->SeedUsedField(), presets_->List(),
                                 presets_->SaveButton(),     choices_->MirrorBox(),
                                 choices_->TriesField(),       usedView_->List(),
                                 triesView_->Table(),          triesView_->WriteButton()};
  for (QWidget* control : figures->TabOrder()) order.push_back(control);
  for (QWidget* control : mapPanel_->ViewTabOrder()) order.push_back(control);
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::AddRunStatus() {
  planetsPlaced_ = new QLabel(form_.Panel6());
  planetsPlaced_->setObjectName("PlanetsPlaced");
  planetsPlaced_->setAccessibleName(QStringLiteral("Размещено планет"));
  QProgressBar* gauge = form_.Gauge1();
  const QRect place = gauge->geometry();
  const int left = place.right() + 1 + place.left();
  planetsPlaced_->setGeometry(left, place.top(), std::max(0, form_.Panel6()->width() - left - 2),
                              place.height());
  planetsPlaced_->hide();
  // In its place after a run: the placements without spacing beside the estimate.
  unspacedNote_ = new QLabel(form_.Panel6());
  unspacedNote_->setObjectName("UnspacedNote");
  unspacedNote_->setAccessibleName(QStringLiteral("Размещено без интервала"));
  unspacedNote_->setGeometry(planetsPlaced_->geometry());
  unspacedNote_->hide();
  // During a run the focus waits on the gauge, which takes no text; no Tab stops there.
  gauge->setFocusPolicy(Qt::ClickFocus);
}

void TForm1::AddShortcuts() {
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this,
                [this] { mapPanel_->ChooseAndOpenReport(); });
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, [this] {
    if (mapPanel_->SaveButton()->isEnabled()) mapPanel_->ChooseAndSavePicture();
  });
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });
  new QShortcut(QKeySequence(Qt::Key_F1), this, [this] { ShowAbout(); });
  setAcceptDrops(true);
}

void TForm1::ShowAbout() {
  const QString reports = QString::fromStdString(
      files_.FolderWritable(programFolder_) ? programFolder_ : UserReportsFolder());
  dialogs_.ShowAbout(
      this, QStringLiteral("О программе Quarnel"),
      QString::fromUtf8("Quarnel %1\n"
                        "Случайные звёздные карты Orbivex в формате отчетов.\n"
                        "Лицензия MIT.\n\n"
                        "Настройки: %2Quarnel.ini\n"
                        "Отчёты: %3")
          .arg(QStringLiteral(QUARNEL_VERSION), QString::fromStdString(settingsFolder_), reports));
}

namespace {

// The first local .rep file among what is dragged; empty when there is none.
QString DraggedReport(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    const QString path = url.toLocalFile();
    if (path.endsWith(QLatin1String(".rep"), Qt::CaseInsensitive)) return path;
  }
  return {};
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedReport(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DraggedReport(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  mapPanel_->OpenReport(path);
}

void TForm1::ConnectRuns() {
  runs_ = new RunController(files_, this);
  connect(runs_, &RunController::Progress, this, &TForm1::ShowProgress);
  connect(runs_, &RunController::GameNameReplaced, form_.Edit4(), &QLineEdit::setText);
  connect(runs_, &RunController::PlanetsPlaced, this, &TForm1::ShowPlanetsPlaced);
  connect(runs_, &RunController::Finished, this, &TForm1::FinishRun);
}

void TForm1::FormCreate() {
  if (programFolder_.empty()) programFolder_ = ExecutableFolder();
  const StartUp start = StartSession(
      programFolder_, UserSettingsFolder(), files_);
  settingsFolder_ = start.settingsFolder;
  form_.ShowSettings(start.settings);
  if (start.storeError) ShowError(std::make_exception_ptr(*start.storeError));
}

bool TForm1::FormCloseQuery() { return true; }

void TForm1::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery() && mapPanel_->Editing()->ConfirmDiscard()) {
    closed_ = true;
    state_.SetBytes(kGeometryKey, saveGeometry());
    // Gone from the screen first: the run's end and the state's file (synced to a busy disk,
    // that can take a second) follow.
    hide();
    DropRun();
    state_.SetText(kFolderKey, panelDialogs_->Folder());
    state_.Save();
    event->accept();
  } else {
    event->ignore();
  }
}

void TForm1::showEvent(QShowEvent* event) {
  closed_ = false;
  if (!centred_) {
    centred_ = true;
    const QByteArray geometry = state_.Bytes(kGeometryKey);
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
      // where the last start left it
    } else if (const QScreen* s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QWidget::showEvent(event);
}

void TForm1::Button2Click() {
  if (runs_->Running()) return;
  RunPaths paths;
  try {
    // The report's folder is chosen (and made) when a report is saved.
    paths = RunPaths{settingsFolder_, ChooseFolder(programFolder_, UserReportsFolder(), files_)};
  } catch (...) {
    ShowError(std::current_exception());
    return;
  }
  const int tries = choices_->Tries();
  RunOptions options;
  options.mirror = choices_->Mirror();
  RunFields fields = form_.ReadFields();
  fields.seed = ToCp1251(seedPanel_->SeedText());
  StartRun(
      fields,
      [fields, paths, options, tries](FileSystem& files, const RunCallbacks& callbacks,
                                      std::vector<TryScore>* scores) {
        if (tries <= 1) return Button2Run(fields, paths, files, options, callbacks);
        const RunRequest request = Button2Request(fields, paths, options, callbacks);
        return GenerateAndSave(request, files, options, callbacks,
                               FairestOfTriesStep(tries, request.seed, options, callbacks, scores));
      },
      options.mirror, paths, 0);
}

void TForm1::WriteTry(int k, std::uint64_t seed) {
  if (runs_->Running() || lastPress_.writtenTry == 0) return;
  // The values the press used, as they are: nothing is stored again.
  RunRequest request;
  request.entered = lastPress_.used;
  request.seed = seed;
  request.reportFolder = lastPress_.paths.reportFolder;
  RunOptions options;
  options.mirror = lastPress_.mirror;
  StartRun(
      lastPress_.fields,
      [request, options](FileSystem& files, const RunCallbacks& callbacks, std::vector<TryScore>*) {
        if (callbacks.progress) callbacks.progress(0);
        return GenerateAndSave(request, files, options, callbacks);
      },
      lastPress_.mirror, lastPress_.paths, k);
}

void TForm1::ChooseTry(int k, std::uint64_t seed) {
  if (lastPress_.writtenTry == 0) return;
  const Settings used = lastPress_.used;
  const bool mirror = lastPress_.mirror;
  mapPanel_->ShowMade(
      [used, seed, mirror] {
        GenerateOptions options;
        options.mirror = mirror;
        const GeneratedMap map = GenerateMap(used, seed, options);
        return std::make_shared<const Map>(
            MapFromRun(map.planets, used.SizeMap, used.Rc, UnspacedPerRace(map.races)));
      },
      QStringLiteral("Попытка %1").arg(k),
      k == lastPress_.writtenTry ? lastPress_.reportPath : std::string());
}

void TForm1::StartRun(RunFields fields, RunController::RunJob job, bool mirror, RunPaths paths,
                      int writtenTry) {
  pending_ = LastPress{};
  pending_.fields = fields;
  pending_.paths = paths;
  pending_.mirror = mirror;
  pending_.writtenTry = writtenTry;
  if (!runs_->Start(std::move(fields), std::move(job), std::move(lists_))) return;
  lists_.reset();
  runStart_ = std::chrono::steady_clock::now();
  planetsPlaced_->hide();
  unspacedNote_->hide();
  triesView_->SetWriting(true);
  // A disabled button would hand its focus on to Edit1, where the next key press would
  // replace the map size: the focus waits on the gauge instead.
  QPushButton* button = form_.Button2();
  focusParked_ = button->hasFocus();
  if (focusParked_) form_.Gauge1()->setFocus(Qt::OtherFocusReason);
  button->setEnabled(false);
}

void TForm1::FinishRun(RunResult& result) {
  lists_ = result.lists;
  planetsPlaced_->hide();
  if (result.outcome.completed) ShowRunMade(result);
  triesView_->SetWriting(false);
  ReleaseButton();
  if (result.error) {
    ShowError(result.error);
  } else if (!result.outcome.confirmation.empty() && !closed_) {
    dialogs_.ShowMessage(this, QString::fromUtf8(result.outcome.confirmation));
  }
  emit RunEnded();
}

void TForm1::ShowRunMade(RunResult& result) {
  const RunOutcome& outcome = result.outcome;
  seedPanel_->ShowSeedUsed(outcome.seed);
  QStringList warnings;
  for (const std::string& warning : result.warnings) warnings << QString::fromStdString(warning);
  // The map is made on the panel's thread while the confirmation is shown.
  if (result.lists) {
    mapPanel_->ShowRun(RunMap{std::shared_ptr<const PlanetList>(result.lists, &result.lists->planets),
                              static_cast<double>(outcome.used.SizeMap),
                              outcome.used.Rc, UnspacedPerRace(outcome.races), outcome.reportPath},
                       warnings.join(QStringLiteral("; ")));
  }
  usedView_->Show(result.used, result.warnings);
  // At a million planets the counts are wider than the room beside the gauge.
  ShowElided(
      unspacedNote_, QString::fromStdString(result.unspacedNote),
      QStringLiteral("Размещено планет без нужного интервала и сколько их ожидалось до запуска"));
  unspacedNote_->show();
  if (pending_.writtenTry == 0) {
    // A press: its tries (none for one map), the one written being the map kept.
    lastPress_ = pending_;
    lastPress_.used = outcome.used;
    lastPress_.writtenTry = 1;
    for (const TryScore& t : result.tries) {
      if (t.seed == outcome.seed) {
        lastPress_.writtenTry = t.tryNumber;
        break;
      }
    }
    triesView_->Show(result.tries, lastPress_.writtenTry);
  } else {
    lastPress_.writtenTry = pending_.writtenTry;
    triesView_->MarkWritten(pending_.writtenTry);
  }
  lastPress_.reportPath = outcome.reportPath;
  if (!outcome.reportPath.empty()) {
    state_.SetText(kLastReportKey, QString::fromStdString(outcome.reportPath));
  }
}

void TForm1::ReleaseButton() {
  form_.Button2()->setEnabled(true);
  if (focusParked_ && form_.Gauge1()->hasFocus()) {
    form_.Button2()->setFocus(Qt::OtherFocusReason);
  }
  focusParked_ = false;
}

void TForm1::DropRun() {
  if (!runs_->Running()) return;
  runs_->Drop();
  focusParked_ = false;
  form_.Button2()->setEnabled(true);
  planetsPlaced_->hide();
}

void TForm1::ShowProgress(int percent) {
  // QProgressBar paints itself at once for a new value (with the window's flush, most of a
  // millisecond); the report's steps come in bursts, so a burst is painted once, with the
  // window's next paint. Every value still reaches the gauge and its listeners.
  QProgressBar* gauge = form_.Gauge1();
  gauge->setUpdatesEnabled(false);
  gauge->setValue(percent);
  gauge->setUpdatesEnabled(true);
}

void TForm1::ShowPlanetsPlaced(std::int64_t placed, std::int64_t total) {
  if (!runs_->Running() ||
      std::chrono::steady_clock::now() - runStart_ < std::chrono::seconds(1)) {
    return;
  }
  planetsPlaced_->setText(QStringLiteral("Размещено планет: %1 из %2")
                              .arg(static_cast<qlonglong>(placed))
                              .arg(static_cast<qlonglong>(total)));
  planetsPlaced_->show();
}

void TForm1::ShowError(const std::exception_ptr& error) {
  dialogs_.ShowError(this, ErrorBoxTextOf(error));
}

}  // namespace quarnel
