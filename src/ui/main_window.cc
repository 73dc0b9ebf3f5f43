#include "ui/main_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "files/files.h"
#include "ui/edit_mode.h"
#include "ui/figures_table.h"
#include "ui/map_panel.h"
#include "ui/used_values_view.h"
#include "ui/user_folders.h"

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
      panelDialogs_(panelDialogs),
      form_(*this) {
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() { DropRun(); }

bool TForm1::RunInProgress() const { return runs_->Running(); }

void TForm1::BuildControls() {
  AddSeedPanel();
  AddRunStatus();
  ConnectRuns();
  connect(form_.Button2(), &QPushButton::clicked, this, &TForm1::Button2Click);
  const QSize form = sizeHint();
  AddMapPanel();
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
  form_.Room()->addWidget(mapPanel_, 0, 1, 4, 1);
  std::vector<QWidget*> order = {seedPanel_->SeedUsedField(), usedView_->List()};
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
  // During a run the focus waits on the gauge, which takes no text; no Tab stops there.
  gauge->setFocusPolicy(Qt::ClickFocus);
}

void TForm1::ConnectRuns() {
  runs_ = new RunController(files_, this);
  connect(runs_, &RunController::Progress, form_.Gauge1(), &QProgressBar::setValue);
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
    DropRun();
    event->accept();
  } else {
    event->ignore();
  }
}

void TForm1::showEvent(QShowEvent* event) {
  closed_ = false;
  if (!centred_) {
    centred_ = true;
    if (const QScreen* s = screen()) {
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
    paths = RunPaths{
        settingsFolder_,
        ChooseFolder(programFolder_, UserReportsFolder(), files_)};
  } catch (...) {
    ShowError(std::current_exception());
    return;
  }
  RunFields fields = form_.ReadFields();
  fields.seed = ToCp1251(seedPanel_->SeedText());
  runs_->Start(std::move(fields), std::move(paths), std::move(lists_));
  lists_ = {};
  runStart_ = std::chrono::steady_clock::now();
  planetsPlaced_->hide();
  // A disabled button would hand its focus on to Edit1, where the next key press would
  // replace the map size: the focus waits on the gauge instead.
  QPushButton* button = form_.Button2();
  focusParked_ = button->hasFocus();
  if (focusParked_) form_.Gauge1()->setFocus(Qt::OtherFocusReason);
  button->setEnabled(false);
}

void TForm1::FinishRun(RunResult& result) {
  RunOutcome& outcome = result.outcome;
  lists_ = std::move(outcome.lists);
  planetsPlaced_->hide();
  if (outcome.completed) {
    seedPanel_->ShowSeedUsed(outcome.seed);
    // The map is made on the panel's thread while the confirmation is shown.
    if (result.planets) {
      mapPanel_->ShowRun(RunMap{std::move(result.planets),
                                static_cast<double>(outcome.used.SizeMap), outcome.used.Rc,
                                UnspacedPerRace(outcome.races), outcome.reportPath});
    }
    usedView_->Show(result.used);
  }
  ReleaseButton();
  if (result.error) {
    ShowError(result.error);
  } else if (!outcome.confirmation.empty() && !closed_) {
    dialogs_.ShowMessage(this, QString::fromUtf8(outcome.confirmation));
  }
  emit RunEnded();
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
