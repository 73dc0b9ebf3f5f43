#include "ui/map_panel.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "ui/edit_mode.h"
#include "ui/figures_table.h"
#include "ui/map_picture.h"
#include "ui/map_view.h"
#include "ui/map_worker.h"

namespace quarnel {

namespace {

const char kPngFilter[] = "Картинка PNG (*.png)";
const char kSvgFilter[] = "Рисунок SVG (*.svg)";

// A dialog that saves a picture, PNG or SVG, the suffix following the filter chosen.
void SetUpPictureDialog(QFileDialog& dialog) {
  const QString svg = QString::fromUtf8(kSvgFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QString::fromUtf8(kPngFilter), svg});
  dialog.setDefaultSuffix(QStringLiteral("png"));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, svg](const QString& f) {
    dialog.setDefaultSuffix(f == svg ? QStringLiteral("svg") : QStringLiteral("png"));
  });
}

// The format of the file chosen: by its suffix, else by the filter chosen.
PictureFormat ChosenFormat(const QFileDialog& dialog, const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("svg")) return PictureFormat::kSvg;
  if (suffix == QLatin1String("png")) return PictureFormat::kPng;
  return dialog.selectedNameFilter() == QString::fromUtf8(kSvgFilter) ? PictureFormat::kSvg
                                                                       : PictureFormat::kPng;
}

class Desktop : public PanelDialogs {
 public:
  QString ChooseReport(QWidget* parent) override {
    const QString path =
        QFileDialog::getOpenFileName(parent, QString::fromUtf8("Открыть отчёт"), Folder(),
                                     QString::fromUtf8("Отчёты (*.rep);;Все файлы (*)"));
    Remember(path);
    return path;
  }

  QString ChoosePicture(QWidget* parent, PictureFormat& format) override {
    QFileDialog dialog(parent, QString::fromUtf8("Сохранить картинку"), Folder());
    SetUpPictureDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().constFirst();
    format = ChosenFormat(dialog, path);
    Remember(path);
    return path;
  }

  void ShowError(QWidget* parent, const ErrorBoxText& box) override { ShowErrorBox(parent, box); }

  QString ChooseEditedReport(QWidget* parent, const QString& proposed) override {
    const QString path = QFileDialog::getSaveFileName(
        parent, QString::fromUtf8("Сохранить отчёт как"), proposed,
        QString::fromUtf8("Отчёты (*.rep);;Все файлы (*)"));
    Remember(path);
    return path;
  }

  bool ConfirmDiscardEdits(QWidget* parent) override {
    return QMessageBox::question(parent, parent ? parent->window()->windowTitle() : QString(),
                                 QString::fromUtf8("Правки карты не сохранены. Отбросить их?"),
                                 QMessageBox::Discard | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Discard;
  }

  std::optional<PictureChoice> ChoosePictureAs(QWidget* parent, const QString& proposedName,
                                               QSize viewSize) override;
};

std::optional<PictureChoice> Desktop::ChoosePictureAs(QWidget* parent,
                                                     const QString& proposedName,
                                                     QSize viewSize) {
  QFileDialog dialog(parent, QString::fromUtf8("Сохранить картинку"),
                     QDir(Folder()).filePath(proposedName));
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // for the row of the size
  SetUpPictureDialog(dialog);
  // The size: the view's, twice it, or a width of the user's.
  auto* sizeLabel = new QLabel(QString::fromUtf8("Размер:"), &dialog);
  auto* sizing = new QComboBox(&dialog);
  sizing->setAccessibleName(QString::fromUtf8("Размер картинки"));
  const QSize twice = PictureSize(viewSize, PictureSizing::kDouble);
  sizing->addItem(
      QString::fromUtf8("как на экране, %1 × %2").arg(viewSize.width()).arg(viewSize.height()));
  sizing->addItem(
      QString::fromUtf8("вдвое больше, %1 × %2").arg(twice.width()).arg(twice.height()));
  sizing->addItem(QString::fromUtf8("по ширине"));
  auto* width = new QSpinBox(&dialog);
  width->setAccessibleName(QString::fromUtf8("Ширина картинки"));
  width->setRange(1, kMaxPictureWidth);
  width->setSuffix(QString::fromUtf8(" пикс."));
  width->setValue(std::min(kMaxPictureWidth, std::max(1, viewSize.width() * 4)));
  width->setEnabled(false);
  QObject::connect(sizing, &QComboBox::currentIndexChanged, width,
                   [width](int index) { width->setEnabled(index == 2); });
  sizeLabel->setBuddy(sizing);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    grid->addWidget(sizeLabel, row, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(sizing, 1);
    line->addWidget(width);
    grid->addLayout(line, row, 1);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  PictureChoice choice;
  choice.path = dialog.selectedFiles().constFirst();
  choice.format = ChosenFormat(dialog, choice.path);
  const PictureSizing sizings[] = {PictureSizing::kView, PictureSizing::kDouble,
                                   PictureSizing::kWidth};
  choice.size = PictureSize(viewSize, sizings[std::clamp(sizing->currentIndex(), 0, 2)],
                            width->value());
  Remember(choice.path);
  return choice;
}

// What the status says of a map of `planets` planets from `source`.
QString StatusOfPlanets(const QString& source, std::size_t planets) {
  return QString::fromUtf8("%1 — планет: %2").arg(source).arg(planets);
}

// What the status says of a map in view.
QString StatusText(const QString& source, const Map* map) {
  if (map == nullptr) return QString::fromUtf8("Карты нет");
  return StatusOfPlanets(source, map->planets.size());
}

}  // namespace

std::optional<PictureChoice> PanelDialogs::ChoosePictureAs(QWidget* parent, const QString&,
                                                           QSize viewSize) {
  PictureChoice choice;
  choice.path = ChoosePicture(parent, choice.format);
  if (choice.path.isEmpty()) return std::nullopt;
  choice.size = viewSize;
  return choice;
}

void PanelDialogs::Remember(const QString& path) {
  if (!path.isEmpty()) folder_ = QFileInfo(path).absolutePath();
}

PanelDialogs& DesktopDialogs() {
  static Desktop dialogs;
  return dialogs;
}

// A request's result, made on the panel's thread.
struct MapPanel::Result {
  std::shared_ptr<const Map> map;
  MapFigures figures;
  ErrorBoxText error;  // when its text is set, nothing else is
  // The view's index of a map new to the view; nullopt for the map in view.
  std::optional<MapIndex> index;
  // Show the map where the view is, without fitting it (an edited state).
  bool keepView = false;
};

MapPanel::MapPanel(FileSystem& files, QWidget* parent, PanelDialogs* dialogs, MapWork work)
    : QWidget(parent),
      files_(files),
      dialogs_(dialogs ? *dialogs : DesktopDialogs()),
      work_(std::move(work)),
      worker_(std::make_unique<MapWorker>()),
      saver_(std::make_unique<MapWorker>()),
      aside_(std::make_shared<MapWorker>()),
      home_(std::this_thread::get_id()) {
  BuildControls();
}

MapPanel::~MapPanel() {
  stop_.request_stop();
  worker_.reset();
  saver_.reset();
  aside_.reset();
}

void MapPanel::BuildControls() {
  BuildButtons();
  BuildViews();
  LayOut();
}

// The buttons that open a report and save a picture, and the status.
void MapPanel::BuildButtons() {
  setObjectName(QStringLiteral("MapPanel"));
  openButton_ = new QPushButton(QString::fromUtf8("Открыть отчёт…"), this);
  openButton_->setObjectName(QStringLiteral("OpenReportButton"));
  openButton_->setAccessibleName(QString::fromUtf8("Открыть отчёт"));
  openButton_->setToolTip(
      QString::fromUtf8("Показать карту и показатели любого файла .rep (поля формы не меняются)"));
  saveButton_ = new QPushButton(QString::fromUtf8("Сохранить картинку…"), this);
  saveButton_->setObjectName(QStringLiteral("SavePictureButton"));
  saveButton_->setAccessibleName(QString::fromUtf8("Сохранить картинку"));
  saveButton_->setToolTip(QString::fromUtf8("Сохранить карту, как она видна, в PNG или SVG"));
  saveButton_->setEnabled(false);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("MapStatus"));
  status_->setAccessibleName(QString::fromUtf8("Состояние карты"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(openButton_, &QPushButton::clicked, this, &MapPanel::ChooseAndOpenReport);
  connect(saveButton_, &QPushButton::clicked, this, &MapPanel::ChooseAndSavePicture);
}

// The view, the figures and the edit bar, linked.
void MapPanel::BuildViews() {
  view_ = new MapView(this);
  figures_ = new FiguresTable(this);
  connect(figures_, &FiguresTable::RadiusChanged, this, [this](double radius) {
    if (!map_) return;
    reportRadius_ = radius;
    auto map = map_;
    auto compute = work_.computeFigures;
    Request(
        [map, compute, radius](std::stop_token stop) {
          return Result{map, compute(*map, radius, std::move(stop)), {}, {}};
        },
        source_, StatusOfPlanets(source_, map->planets.size()));
  });

  edit_ = new EditMode(this, view_, dialogs_, files_, this);
  // A race chosen in the table is marked in the view; a click on a race's planet chooses its
  // row.
  connect(figures_, &FiguresTable::RaceChosen, this,
          [this](int race) { view_->SetHighlight(race, figures_->Figures().radius); });
  connect(view_, &MapView::RaceClicked, figures_, &FiguresTable::SelectRace);
}

void MapPanel::LayOut() {
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->addWidget(view_);
  splitter_->addWidget(figures_);
  // The view and the figures share the height at first; the handle moves the line.
  splitter_->setSizes({1, 1});
  splitter_->setChildrenCollapsible(false);

  // The edit mode's toggle beside the buttons, its strip of controls below them only in the
  // edit mode, so that the view keeps the height out of it.
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(openButton_, 0, Qt::AlignTop);
  buttons->addWidget(saveButton_, 0, Qt::AlignTop);
  buttons->addWidget(edit_);
  buttons->addWidget(status_, 1, Qt::AlignTop);
  status_->setMinimumHeight(openButton_->sizeHint().height());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addLayout(buttons);
  layout->addWidget(edit_->Strip());
  layout->addWidget(splitter_, 1);

  const std::vector<QWidget*> order = TabOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  ShowStatus(StatusText(source_, nullptr));
}

void MapPanel::ShowStatus(const QString& text) {
  status_->setMinimumWidth(0);
  status_->setText(text);
}

void MapPanel::ShowWaiting(const QString& coming) {
  // "…" stands in the room of the text it replaces, so that the panel's width, and with it
  // the window's layout, stays as it is while the map is made: a panel that narrowed for the
  // wait would widen the figures beside it and repaint the whole window twice a request.
  // When the text to come is known and takes more room, the wait takes that room at once:
  // the window is laid out anew now, while little is in view, not when the figures come.
  int room = std::max(status_->minimumWidth(), status_->sizeHint().width());
  if (!coming.isEmpty()) {
    status_->setText(coming);
    room = std::max(room, status_->sizeHint().width());
  }
  status_->setMinimumWidth(room);
  status_->setText(QString::fromUtf8("…"));
}

FiguresTable* MapPanel::DetachFigures() {
  if (figures_->parentWidget() == splitter_) figures_->setParent(this);
  figures_->hide();
  // The map-wide counts stay, below the view.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->addWidget(figures_->CountsLabel());
  return figures_;
}

std::vector<QWidget*> MapPanel::ViewTabOrder() const {
  return {openButton_, saveButton_, edit_->ToggleButton(), view_};
}

std::vector<QWidget*> MapPanel::TabOrder() const {
  std::vector<QWidget*> order = ViewTabOrder();
  for (QWidget* control : figures_->TabOrder()) order.push_back(control);
  return order;
}

void MapPanel::ShowRun(RunMap run, const QString& note) {
  if (!edit_->ConfirmDiscard()) return;
  edit_->End();
  pendingReportPath_ = QString::fromStdString(run.reportPath);
  auto make = work_.mapFromRun;
  auto compute = work_.computeFigures;
  // The map goes into the view as soon as it is made, its figures (the longer part at a
  // million planets) follow. Request numbers this request next.
  const std::uint64_t request = requested_ + 1;
  const QString source = note.isEmpty() ? QString::fromUtf8("Последний запуск")
                                        : QString::fromUtf8("Последний запуск: ") + note;
  // One planet for each of the run's lines.
  const QString coming = StatusOfPlanets(source, run.planets ? run.planets->size() : 0);
  Request(
      [this, request, run = std::move(run), make, compute](std::stop_token stop) {
        static const PlanetList kNone;
        auto map = LetGoAside(std::make_shared<const Map>(make(run.planets ? *run.planets : kNone,
                                                               run.size, run.clusterSize,
                                                               run.unspaced, stop)),
                              home_, aside_);
        auto index = std::make_shared<MapIndex>(IndexMap(*map));
        QMetaObject::invokeMethod(
            this, [this, request, map, index] { ShowMapFirst(request, map, index); },
            Qt::QueuedConnection);
        return Result{map, compute(*map, DefaultRadius(*map), stop), {}, std::nullopt};
      },
      source, coming);
}

void MapPanel::ShowRun(std::shared_ptr<const Map> map) {
  ShowMade([map = std::move(map)] { return map; }, QString::fromUtf8("Последний запуск"));
}

void MapPanel::ShowMade(std::function<std::shared_ptr<const Map>()> make, QString source,
                        std::string reportPath) {
  if (!edit_->ConfirmDiscard()) return;
  edit_->End();
  pendingReportPath_ = QString::fromStdString(reportPath);
  auto compute = work_.computeFigures;
  Request(
      [make = std::move(make), compute](std::stop_token stop) {
        auto map = make();
        if (!map) return Result{};
        return Result{map, compute(*map, DefaultRadius(*map), std::move(stop)), {}, IndexMap(*map)};
      },
      std::move(source));
}

void MapPanel::OpenReport(const QString& path) {
  if (!edit_->ConfirmDiscard()) return;
  edit_->End();
  pendingReportPath_ = path;
  auto read = work_.readReport;
  auto compute = work_.computeFigures;
  const double radius = reportRadius_;
  Request(
      [path = path.toStdString(), read, compute, radius, &files = files_](std::stop_token stop) {
        auto map = std::make_shared<const Map>(read(path, files, stop));
        return Result{map, compute(*map, radius, stop), {}, IndexMap(*map)};
      },
      QString::fromUtf8("Отчёт %1").arg(QFileInfo(path).fileName()));
}

void MapPanel::ShowEdited(std::function<std::shared_ptr<const Map>()> make, double radius,
                          QString source, bool keepView) {
  pendingReportPath_ = reportPath_;
  auto compute = work_.computeFigures;
  Request(
      [make = std::move(make), compute, radius, keepView](std::stop_token stop) {
        auto map = make();
        Result result{map, compute(*map, radius, std::move(stop)), {}, IndexMap(*map)};
        result.keepView = keepView;
        return result;
      },
      std::move(source));
}

double MapPanel::Radius() const {
  return map_ ? figures_->RadiusBox()->value() : kDefaultRadius;
}

void MapPanel::ChooseAndOpenReport() {
  const QString path = dialogs_.ChooseReport(this);
  if (!path.isEmpty()) OpenReport(path);
}

void MapPanel::ChooseAndSavePicture() {
  const QString report = QFileInfo(reportPath_).completeBaseName();
  const QString name = (report.isEmpty() ? QStringLiteral("map") : report) + QStringLiteral(".png");
  const auto choice = dialogs_.ChoosePictureAs(this, name, view_->size());
  if (choice) SavePicture(choice->path, choice->format, choice->size);
}

bool MapPanel::SavePicture(const QString& path, PictureFormat format) {
  return SavePicture(path, format, view_->size());
}

bool MapPanel::SavePicture(const QString& path, PictureFormat format, QSize size) {
  if (saving_) return false;
  saving_ = true;
  saveButton_->setEnabled(false);
  // The scene is a copy of what is in view now; the view may change meanwhile.
  const QSize pictureSize = size.isEmpty() ? view_->size() : size;
  saver_->Hand([this, scene = SceneAtSize(view_->Scene(), pictureSize), target = path.toStdString(),
                format] {
    ErrorBoxText error;
    try {
      if (format == PictureFormat::kSvg) {
        SaveSceneSvg(scene, target, files_);
      } else {
        SaveScenePng(scene, target, files_);
      }
    } catch (...) {
      error = ErrorBoxTextOf(std::current_exception());
    }
    QMetaObject::invokeMethod(
        this, [this, error] { PictureDone(error); }, Qt::QueuedConnection);
  });
  return true;
}

void MapPanel::PictureDone(const ErrorBoxText& error) {
  saving_ = false;
  saveButton_->setEnabled(map_ != nullptr);
  if (!error.text.isEmpty()) dialogs_.ShowError(this, error);
  emit PictureSaved(error.text);
}

void MapPanel::Request(std::function<Result(std::stop_token stop)> make, QString source,
                       const QString& coming) {
  const std::uint64_t request = ++requested_;
  // The older request's work, running or waiting, is of no use any more.
  stop_.request_stop();
  stop_ = std::stop_source();
  pendingSource_ = std::move(source);
  ShowWaiting(coming);
  status_->setAccessibleDescription(QString::fromUtf8("Карта готовится"));
  // Another R now would be for the map in view, not for the one on its way.
  figures_->RadiusBox()->setEnabled(false);
  worker_->Hand([this, request, make = std::move(make), stop = stop_.get_token()] {
    auto result = std::make_shared<Result>();
    try {
      *result = make(stop);
      // Whoever lets the map go last on the window's thread, it is freed off that thread.
      result->map = LetGoAside(std::move(result->map), home_, aside_);
    } catch (...) {
      *result = Result{nullptr, {}, ErrorBoxTextOf(std::current_exception()), {}};
    }
    // Queued: Deliver runs on the window's thread. The panel outlives this call (its
    // destructor waits for the step), and a call still queued when it goes is dropped.
    QMetaObject::invokeMethod(
        this, [this, request, result] { Deliver(request, result); }, Qt::QueuedConnection);
  });
}

void MapPanel::ShowMapFirst(std::uint64_t request, std::shared_ptr<const Map> map,
                            std::shared_ptr<MapIndex> index) {
  if (request != requested_) return;  // superseded
  // Only map_'s own index is worth keeping: the view may hold an older run's map whose
  // figures never came.
  const bool ownInView = map_ && view_->CurrentMap() == map_.get();
  MapIndex replaced = view_->ReplaceMap(std::move(map), std::move(*index));
  if (ownInView) heldIndex_ = std::make_unique<MapIndex>(std::move(replaced));
  emit MapShown();
}

void MapPanel::Deliver(std::uint64_t request, std::shared_ptr<Result> result) {
  if (request != requested_) return;  // superseded
  const int now = figures_->sizeHint().width();
  const int coming = ComingWidth(*result);
  if (coming > now) {
    MakeRoom(coming);
    // A timer, not a zero-time single shot: Qt posts that as an event, which the event loop
    // would take in the same turn as the room's paint.
    QTimer::singleShot(1, this, [this, request, result] { Show(request, result); });
    return;
  }
  Show(request, result, coming > 0 && coming < now ? now : 0);
}

int MapPanel::ComingWidth(const Result& result) {
  if (!result.error.text.isEmpty() || !result.map || !figures_->isVisible()) return 0;
  // A map like the one in view (a run again at the same values, another radius) has figures
  // of about the same widths: they are not measured, which would cost every such press.
  const Map& next = *result.map;
  if (figures_->HasFigures() && map_ && next.planets.size() == map_->planets.size() &&
      next.size == map_->size && next.clusterSize == map_->clusterSize &&
      next.unspaced.has_value() == map_->unspaced.has_value()) {
    return 0;
  }
  return figures_->WidthFor(result.map, result.figures);
}

void MapPanel::MakeRoom(int width) {
  figures_->ReserveWidth(width);
  // The layouts up to the window's take the room now, so that this turn lays out and paints
  // the window (their own requests to lay out would come after the timer).
  for (QWidget* w = figures_->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (QLayout* layout = w->layout()) layout->activate();
  }
}

void MapPanel::Show(std::uint64_t request, std::shared_ptr<Result> result, int keptWidth) {
  if (request != requested_) return;  // superseded
  shown_ = request;
  status_->setAccessibleDescription({});
  if (!result->error.text.isEmpty()) {
    // A map put in the view ahead of its figures goes again.
    if (view_->CurrentMap() != map_.get()) {
      if (heldIndex_) {
        view_->SetMap(map_, std::move(*heldIndex_));
      } else {
        view_->SetMap(map_);
      }
    }
    heldIndex_.reset();
    figures_->ReserveWidth(0);
    figures_->ForgetMeasure();
    ShowStatus(StatusText(source_, map_.get()));
    figures_->RadiusBox()->setEnabled(map_ && !map_->clusterSize);
    dialogs_.ShowError(this, result->error);
    emit RequestDone();
    return;
  }
  // The view's index is made with the map, off this thread; a run's map is in the view
  // already (ShowMapFirst).
  const bool inView = result->map && !result->index && result->map.get() == view_->CurrentMap();
  if (result->map != map_ && !inView) {
    MapIndex index = result->index ? std::move(*result->index) : MapIndex{};
    if (result->keepView) {
      view_->SetMapInPlace(result->map, std::move(index));
    } else {
      view_->SetMap(result->map, std::move(index));
    }
  }
  map_ = result->map;
  heldIndex_.reset();
  source_ = pendingSource_;
  reportPath_ = pendingReportPath_;
  if (map_) {
    // The chosen race stays chosen, in the new table too.
    const int chosen = view_->Highlight();
    figures_->SetFigures(map_, std::move(result->figures));
    figures_->SelectRace(chosen);
    if (keptWidth > 0) {
      // The narrower figures in the room of the ones before; the room goes in a later turn,
      // unless newer figures are on their way (they set the room themselves).
      figures_->ReserveWidth(keptWidth);
      QTimer::singleShot(1, this, [this, request] {
        if (shown_ == request && requested_ == request) figures_->ReserveWidth(0);
      });
    }
  } else {
    figures_->Clear();
    view_->SetHighlight(0, 0);
  }
  saveButton_->setEnabled(map_ != nullptr && !saving_);
  ShowStatus(StatusText(source_, map_.get()));
  emit RequestDone();
}

}  // namespace quarnel
