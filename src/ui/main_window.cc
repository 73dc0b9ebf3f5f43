#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>
#include <new>

#include "files/files.h"
#include "settings/settings.h"
#include "text/cp1251.h"
#include "text/text.h"
#include "ui/edit_mode.h"
#include "ui/error_text.h"
#include "ui/figures_table.h"
#include "ui/map_panel.h"
#include "ui/run_choices.h"
#include "ui/tries_view.h"
#include "ui/used_values_view.h"
#include "ui/user_folders.h"

namespace quarnel {
namespace {

QFrame* MakePanel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  return panel;
}

template <typename Widget>
Widget* Make(const char* name, QWidget* parent) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  return widget;
}

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = Make<QLabel>(name, parent);
  label->setText(text);
  return label;
}

// The form is drawn in pixels of an 8-point MS Sans Serif at 96 dots per inch: 5 pixels to
// the average character, 13 to the line.
constexpr double kDesignCharWidth = 5.0;
constexpr double kDesignLineHeight = 13.0;

// A place in design pixels within the parent: left, top, width, height.
struct DesignRect {
  int left, top, width, height;
};

// The form's panels and group box in design pixels. GroupBox1 is 150 high at design and
// takes at run time the height of the hidden line lists below it as well (29 + 8 + 12).
constexpr DesignRect kPanel2{0, 0, 455, 29};
constexpr DesignRect kButton2{8, 2, 177, 25};
constexpr DesignRect kGroupBox1{0, 0, 455, 150 + 29 + 8 + 12};
constexpr DesignRect kPanel6{0, 0, 455, 24};
constexpr DesignRect kGauge1{8, 2, 233, 20};
constexpr int kPanel3Height = 21;
constexpr int kLabel4Left = 8, kLabel4Top = 68;

// Design pixels to pixels of the window's font: across by its average character width,
// down by its line height. The scale across grows where a caption would not fit before
// its field.
class FormScale {
 public:
  explicit FormScale(const QFontMetricsF& metrics)
      : x_(metrics.averageCharWidth() / kDesignCharWidth),
        y_(metrics.height() / kDesignLineHeight) {}

  // Makes `pixels` fit into `design` pixels across.
  void Fit(double pixels, int design) { x_ = std::max(x_, pixels / design); }

  int X(int design) const { return qRound(design * x_); }
  int Y(int design) const { return qRound(design * y_); }
  // The place scaled, at least as high as the widget needs for its text. (The width stays
  // the design's: a spin field would ask for room for ten digits and a sign.)
  QRect Place(const DesignRect& r, const QWidget* widget) const {
    return QRect(X(r.left), Y(r.top), X(r.width),
                 std::max(Y(r.height), widget->minimumSizeHint().height()));
  }

 private:
  double x_, y_;
};

}  // namespace

QSize OpeningWindowSize(QSize form, QSize available) {
  // Room for the map panel on the form's right, up to what the screen leaves free at 95 %
  // (on a 1280 × 800 screen all of that); on larger screens the window stays at that size.
  constexpr int kPanelWidth = 1040, kMostHeight = 1000;
  const int width = std::min(form.width() + kPanelWidth, available.width() * 95 / 100);
  const int height = std::min(kMostHeight, available.height() * 95 / 100);
  return QSize(std::max(form.width(), width), std::max(form.height(), height));
}

std::string ToCp1251(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

QString FromCp1251(std::string_view bytes) { return QString::fromStdString(Cp1251ToUtf8(bytes)); }

SpinField::SpinField(QWidget* parent) : QSpinBox(parent) {
  setLocale(QLocale::c());
  setRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  setSingleStep(1);
  setAccelerated(true);
}

std::int32_t SpinField::ReadValue() const {
  return ParseInt32(cleanText().toStdString()).value_or(0);
}

QValidator::State SpinField::validate(QString& input, int& pos) const {
  const QString bare = input.trimmed();
  if (bare.isEmpty() || bare == QLatin1String("-") || bare == QLatin1String("+")) {
    return QValidator::Acceptable;
  }
  return QSpinBox::validate(input, pos);
}

int SpinField::valueFromText(const QString& text) const {
  return ParseInt32(text.trimmed().toStdString()).value_or(0);
}

TForm1::TForm1(std::string programFolder, QWidget* parent, FileSystem* files)
    : QWidget(parent),
      programFolder_(std::move(programFolder)),
      files_(files ? *files : RealFileSystem()) {
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() { DropRun(); }

void TForm1::BuildControls() {
  BuildFrame();
  BuildSettingsFields();
  PlaceControls();
  SetFocusOrder();
  AddSeedPanel();
  AddRunStatus();
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  const QSize form = sizeHint();
  AddMapPanel();
  const QScreen* s = screen();
  resize(OpeningWindowSize(form, s ? s->availableGeometry().size() : form)
             .expandedTo(minimumSizeHint()));
}

// The panels: the button strip, the group box and the gauge strip at the top left of the
// window, the rest of it free for other content, and the empty strip along the bottom.
void TForm1::BuildFrame() {
  setObjectName("Form1");
  setWindowTitle(QStringLiteral("Карта в формате отчетов Orbivex"));

  Panel1 = MakePanel("Panel1", this);
  Panel3 = MakePanel("Panel3", this);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(Panel1, 1);
  form->addWidget(Panel3);

  Panel4 = MakePanel("Panel4", Panel1);
  auto* panel1 = new QVBoxLayout(Panel1);
  panel1->setContentsMargins(0, 0, 0, 0);
  panel1->addWidget(Panel4);

  Panel5 = MakePanel("Panel5", Panel4);
  auto* panel4 = new QVBoxLayout(Panel4);
  panel4->setContentsMargins(0, 0, 0, 0);
  panel4->addWidget(Panel5);

  // The controls keep their places when the window grows: the extra room goes to the
  // column on their right and the row below them.
  Panel2 = MakePanel("Panel2", Panel5);
  GroupBox1 = Make<QGroupBox>("GroupBox1", Panel5);
  GroupBox1->setTitle(QStringLiteral("Настройки : "));
  Panel6 = MakePanel("Panel6", Panel5);
  auto* panel5 = new QGridLayout(Panel5);
  panel5->setContentsMargins(0, 0, 0, 0);
  panel5->setSpacing(0);
  panel5->addWidget(Panel2, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  panel5->addWidget(GroupBox1, 1, 0, Qt::AlignLeft | Qt::AlignTop);
  panel5->addWidget(Panel6, 2, 0, Qt::AlignLeft | Qt::AlignTop);
  panel5->setColumnStretch(1, 1);
  panel5->setRowStretch(3, 1);

  // The caption set into the frame's top edge, as the classic group box draws it, whatever
  // the application's style draws for group boxes. The style is the group box's own and
  // leaves the fields inside to the application's.
  QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"));
  if (classic != nullptr) {
    classic->setParent(GroupBox1);
    GroupBox1->setStyle(classic);
  }

  // The button strip. Return and Enter press the button when it has the focus, as Space does.
  Button2 = Make<QPushButton>("Button2", Panel2);
  Button2->setText(QStringLiteral("Сделать отчет на 12 рас"));
  Button2->setToolTip(QStringLiteral("Отчет с жестко-случайной  картой"));
  Button2->setAutoDefault(true);

  // The gauge strip.
  Gauge1 = Make<QProgressBar>("Gauge1", Panel6);
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Gauge1->setTextVisible(true);
  Gauge1->setFormat("%p%");
  Gauge1->setAlignment(Qt::AlignCenter);
}

void TForm1::BuildSettingsFields() {
  // The settings fields: size and name, cluster size and pair coefficient, then the counts.
  Label1 = MakeLabel("Label1", QStringLiteral("Размер Карты = "), GroupBox1);
  Label2 = MakeLabel("Label2", QStringLiteral("Размер Кластера = "), GroupBox1);
  Label3 = MakeLabel("Label3", QStringLiteral("Коэфф.удаления в паре кластеров ="), GroupBox1);
  Label4 = MakeLabel("Label4", QStringLiteral("Кол-во планет на расу :"), GroupBox1);
  Label5 = MakeLabel("Label5", QStringLiteral("HW = "), GroupBox1);
  Label6 = MakeLabel("Label6", QStringLiteral("DW = "), GroupBox1);
  Label7 = MakeLabel("Label7", QStringLiteral("Normal = "), GroupBox1);
  Label8 = MakeLabel("Label8", QStringLiteral("Super = "), GroupBox1);
  Label9 = MakeLabel("Label9", QStringLiteral("Big = "), GroupBox1);
  Label10 = MakeLabel("Label10", QStringLiteral("Rich = "), GroupBox1);
  Label11 = MakeLabel("Label11", QStringLiteral("Trash = "), GroupBox1);
  Label12 = MakeLabel("Label12", QStringLiteral("Имя партии : "), GroupBox1);
  QFont heading = Label4->font();
  heading.setBold(true);
  heading.setUnderline(true);
  Label4->setFont(heading);

  Edit1 = Make<QLineEdit>("Edit1", GroupBox1);
  Edit2 = Make<QLineEdit>("Edit2", GroupBox1);
  Edit3 = Make<QLineEdit>("Edit3", GroupBox1);
  Edit4 = Make<QLineEdit>("Edit4", GroupBox1);

  SpinEdit1 = Make<SpinField>("SpinEdit1", GroupBox1);
  SpinEdit2 = Make<SpinField>("SpinEdit2", GroupBox1);
  SpinEdit3 = Make<SpinField>("SpinEdit3", GroupBox1);
  SpinEdit4 = Make<SpinField>("SpinEdit4", GroupBox1);
  SpinEdit5 = Make<SpinField>("SpinEdit5", GroupBox1);
  SpinEdit6 = Make<SpinField>("SpinEdit6", GroupBox1);
  SpinEdit7 = Make<SpinField>("SpinEdit7", GroupBox1);

  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  Label3->setBuddy(Edit3);
  Label12->setBuddy(Edit4);
  Label5->setBuddy(SpinEdit1);
  Label6->setBuddy(SpinEdit2);
  Label7->setBuddy(SpinEdit3);
  Label8->setBuddy(SpinEdit4);
  Label9->setBuddy(SpinEdit5);
  Label10->setBuddy(SpinEdit6);
  Label11->setBuddy(SpinEdit7);
}

// Every control at its design place, scaled to the window's font.
void TForm1::PlaceControls() {
  // The fields of GroupBox1 with the left edges of their captions; a caption stands
  // centred on its field's height, as at design.
  const struct {
    QLabel* label;
    int labelLeft;
    QWidget* field;
    DesignRect place;
  } fields[] = {
      {Label1, 8, Edit1, {112, 16, 65, 21}},         {Label12, 184, Edit4, {256, 16, 161, 21}},
      {Label2, 8, Edit2, {112, 40, 65, 21}},         {Label3, 184, Edit3, {376, 40, 41, 21}},
      {Label5, 8, SpinEdit1, {56, 88, 49, 22}},      {Label6, 120, SpinEdit2, {168, 88, 49, 22}},
      {Label7, 232, SpinEdit3, {288, 88, 49, 22}},   {Label8, 8, SpinEdit4, {56, 112, 49, 22}},
      {Label9, 120, SpinEdit5, {168, 112, 49, 22}},  {Label10, 8, SpinEdit6, {56, 136, 49, 22}},
      {Label11, 120, SpinEdit7, {168, 136, 49, 22}},
  };

  FormScale scale{QFontMetricsF(font())};
  // Two pixels between a caption and its field at the least; the button's caption fits too.
  for (const auto& f : fields) {
    scale.Fit(f.label->sizeHint().width() + 2, f.place.left - f.labelLeft);
  }
  scale.Fit(Button2->sizeHint().width(), kButton2.width);

  for (const auto& f : fields) {
    const QRect place = scale.Place(f.place, f.field);
    f.field->setGeometry(place);
    const QSize label = f.label->sizeHint();
    f.label->setGeometry(scale.X(f.labelLeft), place.top() + (place.height() - label.height()) / 2,
                         label.width(), label.height());
  }
  Label4->setGeometry(QRect(QPoint(scale.X(kLabel4Left), scale.Y(kLabel4Top)), Label4->sizeHint()));

  Button2->setGeometry(scale.Place(kButton2, Button2));
  Gauge1->setGeometry(scale.Place(kGauge1, Gauge1));
  Panel2->setFixedSize(scale.X(kPanel2.width),
                       std::max(scale.Y(kPanel2.height), Button2->geometry().bottom() + 1 + 2));
  GroupBox1->setFixedSize(scale.X(kGroupBox1.width), scale.Y(kGroupBox1.height));
  Panel6->setFixedSize(scale.X(kPanel6.width),
                       std::max(scale.Y(kPanel6.height), Gauge1->geometry().bottom() + 1 + 2));
  Panel3->setFixedHeight(scale.Y(kPanel3Height));
}

void TForm1::SetFocusOrder() {
  QWidget::setTabOrder(Button2, Edit1);
  QWidget::setTabOrder(Edit1, Edit2);
  QWidget::setTabOrder(Edit2, Edit3);
  QWidget::setTabOrder(Edit3, SpinEdit1);
  QWidget::setTabOrder(SpinEdit1, SpinEdit2);
  QWidget::setTabOrder(SpinEdit2, SpinEdit3);
  QWidget::setTabOrder(SpinEdit3, SpinEdit4);
  QWidget::setTabOrder(SpinEdit4, SpinEdit5);
  QWidget::setTabOrder(SpinEdit5, SpinEdit6);
  QWidget::setTabOrder(SpinEdit6, SpinEdit7);
  QWidget::setTabOrder(SpinEdit7, Edit4);
  Button2->setFocus();
}

// Below the form, in its column: the seed fields, the values of the last run, the figures.
void TForm1::AddSeedPanel() {
  sideColumn_ = new QWidget(Panel5);
  sideColumn_->setObjectName("SideColumn");
  auto* side = new QVBoxLayout(sideColumn_);
  side->setContentsMargins(0, 2, 0, 0);
  side->setSpacing(4);
  auto* grid = static_cast<QGridLayout*>(Panel5->layout());
  grid->addWidget(sideColumn_, 3, 0);
  seedPanel_ = new SeedPanel(sideColumn_);
  side->addWidget(seedPanel_);
  QWidget::setTabOrder(Edit4, seedPanel_->SeedField());
  QWidget::setTabOrder(seedPanel_->SeedField(), seedPanel_->SeedUsedField());
}

// The map panel on the form's right, from the top of the window down; its figures in the
// form's column, below the values of the last run. The tab order goes down that column, then
// through the panel.
void TForm1::AddMapPanel() {
  auto* side = static_cast<QVBoxLayout*>(sideColumn_->layout());
  usedView_ = new UsedValuesView(sideColumn_);
  side->addWidget(usedView_);
  mapPanel_ = new MapPanel(files_, Panel5);
  FiguresTable* figures = mapPanel_->DetachFigures();
  side->addWidget(figures, 1);
  figures->show();
  // Unsaved edits of the map mark the caption, as long as they last.
  connect(mapPanel_->Editing(), &EditMode::ModifiedChanged, this, [this](bool modified) {
    const QString caption = QStringLiteral("Карта в формате отчетов Orbivex");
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
  auto* grid = static_cast<QGridLayout*>(Panel5->layout());
  grid->addWidget(mapPanel_, 0, 1, 4, 1);
  std::vector<QWidget*> order = {seedPanel_->SeedUsedField(), choices_->MirrorBox(),
                                 choices_->TriesField(),       usedView_->List(),
                                 triesView_->Table(),          triesView_->WriteButton()};
  for (QWidget* control : figures->TabOrder()) order.push_back(control);
  for (QWidget* control : mapPanel_->ViewTabOrder()) order.push_back(control);
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::AddRunStatus() {
  planetsPlaced_ = new QLabel(Panel6);
  planetsPlaced_->setObjectName("PlanetsPlaced");
  planetsPlaced_->setAccessibleName(QStringLiteral("Размещено планет"));
  const QRect gauge = Gauge1->geometry();
  const int left = gauge.right() + 1 + gauge.left();
  planetsPlaced_->setGeometry(left, gauge.top(), std::max(0, Panel6->width() - left - 2),
                              gauge.height());
  planetsPlaced_->hide();
  // In its place after a run: the placements without spacing beside the estimate.
  unspacedNote_ = new QLabel(Panel6);
  unspacedNote_->setObjectName("UnspacedNote");
  unspacedNote_->setAccessibleName(QStringLiteral("Размещено без интервала"));
  unspacedNote_->setGeometry(planetsPlaced_->geometry());
  unspacedNote_->hide();
  // During a run the focus waits on the gauge, which takes no text; no Tab stops there.
  Gauge1->setFocusPolicy(Qt::ClickFocus);
}

void TForm1::FormCreate() {
  if (programFolder_.empty()) programFolder_ = ExecutableFolder();
  const StartUp start = StartSession(
      programFolder_, UserSettingsFolder(), files_);
  settingsFolder_ = start.settingsFolder;
  for (const FormField& f : FormFields()) {
    const SettingsField& field = FieldOf(f.id);
    if (f.spin != nullptr) {
      f.spin->setValue(start.settings.*field.whole);
    } else {
      f.edit->setText(FromCp1251(ShownText(start.settings, field)));
    }
  }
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

std::array<TForm1::FormField, kSettingsCount> TForm1::FormFields() const {
  return {{{setting::SizeMap, Edit1, nullptr},
           {setting::Rc, Edit2, nullptr},
           {setting::Kc, Edit3, nullptr},
           {setting::NameGame, Edit4, nullptr},
           {setting::CountHW, nullptr, SpinEdit1},
           {setting::CountDW, nullptr, SpinEdit2},
           {setting::CountN, nullptr, SpinEdit3},
           {setting::CountS, nullptr, SpinEdit4},
           {setting::CountB, nullptr, SpinEdit5},
           {setting::CountR, nullptr, SpinEdit6},
           {setting::CountT, nullptr, SpinEdit7}}};
}

RunFields TForm1::ReadFields() const {
  RunFields fields;
  for (const FormField& f : FormFields()) {
    if (f.spin != nullptr) {
      fields.SetCount(f.id, f.spin->ReadValue());
    } else {
      fields[f.id] = ToCp1251(f.edit->text());
    }
  }
  fields.seed = ToCp1251(seedPanel_->SeedText());
  return fields;
}

void TForm1::Button2Click() {
  if (running_) return;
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
  const int tries = choices_->Tries();
  RunOptions options;
  options.mirror = choices_->Mirror();
  const RunFields fields = ReadFields();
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
  if (running_ || lastPress_.writtenTry == 0) return;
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

void TForm1::StartRun(RunFields fields, RunJob job, bool mirror, RunPaths paths, int writtenTry) {
  running_ = true;
  const int run = ++run_;
  pending_ = LastPress{fields, {}, paths, mirror, writtenTry, {}};
  runStart_ = std::chrono::steady_clock::now();
  planetsPlaced_->hide();
  unspacedNote_->hide();
  triesView_->SetWriting(true);
  // A disabled button would hand its focus on to Edit1, where the next key press would
  // replace the map size: the focus waits on the gauge instead.
  focusParked_ = Button2->hasFocus();
  if (focusParked_) Gauge1->setFocus(Qt::OtherFocusReason);
  Button2->setEnabled(false);

  cancel_ = false;
  // Each change the run makes to the window is posted to the window's thread, in order.
  const auto post = [this](auto call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
  };
  RunCallbacks callbacks;
  callbacks.progress = [this, post](int value) { post([this, value] { Gauge1->setValue(value); }); };
  callbacks.blankNameReplaced = [this, post](const std::string& cp1251) {
    post([this, text = FromCp1251(cp1251)] { Edit4->setText(text); });
  };
  callbacks.planetsPlaced = [this, post](std::int64_t placed, std::int64_t total) {
    post([this, placed, total] { ShowPlanetsPlaced(placed, total); });
  };
  callbacks.cancel = &cancel_;
  // The last run's lists are let go on the run's thread, before this run needs the memory.
  worker_ = std::thread([this, run, fields = std::move(fields), job = std::move(job), callbacks,
                         last = std::move(lists_)]() mutable {
    { const RunLists dropped = std::move(last); }
    auto outcome = std::make_shared<RunOutcome>();
    std::exception_ptr error;
    RunMapLines map;
    try {
      *outcome = job(files_, callbacks, &map.tries);
    } catch (...) {
      error = std::current_exception();
    }
    if (outcome->completed) {
      try {
        map.used = DescribeUsedValues(fields, outcome->used);
        map.warnings = EmptyMapTexts(outcome->used);
        std::int64_t unspaced = 0;
        for (const RaceOutcome& race : outcome->races) unspaced += race.unspaced;
        map.unspacedNote = UnspacedText(unspaced, outcome->estimatedUnspaced);
        map.planets = std::make_shared<const TextLines>(outcome->lists.planets);
      } catch (const std::bad_alloc&) {
        // No room for the panel's copy: the report stands, the panel keeps the map it has.
        map.planets.reset();
      }
    }
    QMetaObject::invokeMethod(
        this,
        // The lines go on to the map panel's thread, which lets them go there.
        [this, run, outcome, error, map = std::move(map)]() mutable {
          FinishRun(run, std::move(*outcome), error, std::move(map));
        },
        Qt::QueuedConnection);
  });
}

void TForm1::FinishRun(int run, RunOutcome outcome, const std::exception_ptr& error,
                       RunMapLines map) {
  if (run != run_ || !running_) return;    // a run dropped on closing
  if (worker_.joinable()) worker_.join();  // this call was its last act
  lists_ = std::move(outcome.lists);
  planetsPlaced_->hide();
  if (outcome.completed) ShowRunMade(outcome, std::move(map));
  triesView_->SetWriting(false);
  Button2->setEnabled(true);
  if (focusParked_ && Gauge1->hasFocus()) Button2->setFocus(Qt::OtherFocusReason);
  focusParked_ = false;
  if (error) {
    ShowError(error);
  } else if (!outcome.confirmation.empty() && !closed_) {
    QMessageBox::information(this, windowTitle(), QString::fromUtf8(outcome.confirmation));
  }
  running_ = false;
  emit RunEnded();
}

void TForm1::ShowRunMade(const RunOutcome& outcome, RunMapLines map) {
  seedPanel_->ShowSeedUsed(outcome.seed);
  QStringList warnings;
  for (const std::string& warning : map.warnings) warnings << QString::fromStdString(warning);
  // The map is made on the panel's thread while the confirmation is shown.
  if (map.planets) {
    mapPanel_->ShowRun(RunMap{std::move(map.planets), static_cast<double>(outcome.used.SizeMap),
                              outcome.used.Rc, UnspacedPerRace(outcome.races), outcome.reportPath},
                       warnings.join(QStringLiteral("; ")));
  }
  usedView_->Show(map.used);
  usedView_->AddRunWarnings(map.warnings);
  unspacedNote_->setText(QString::fromStdString(map.unspacedNote));
  unspacedNote_->show();
  if (pending_.writtenTry == 0) {
    // A press: its tries (none for one map), the one written being the map kept.
    lastPress_ = pending_;
    lastPress_.used = outcome.used;
    lastPress_.writtenTry = 1;
    for (const TryScore& t : map.tries) {
      if (t.seed == outcome.seed) {
        lastPress_.writtenTry = t.tryNumber;
        break;
      }
    }
    triesView_->Show(map.tries, lastPress_.writtenTry);
  } else {
    lastPress_.writtenTry = pending_.writtenTry;
    triesView_->MarkWritten(pending_.writtenTry);
  }
  lastPress_.reportPath = outcome.reportPath;
}

void TForm1::DropRun() {
  if (!worker_.joinable()) return;
  cancel_ = true;
  worker_.join();
  running_ = false;
  focusParked_ = false;
  Button2->setEnabled(true);
  planetsPlaced_->hide();
}

void TForm1::ShowPlanetsPlaced(std::int64_t placed, std::int64_t total) {
  if (!running_ || std::chrono::steady_clock::now() - runStart_ < std::chrono::seconds(1)) {
    return;
  }
  planetsPlaced_->setText(QStringLiteral("Размещено планет: %1 из %2")
                              .arg(static_cast<qlonglong>(placed))
                              .arg(static_cast<qlonglong>(total)));
  planetsPlaced_->show();
}

void TForm1::ShowError(const std::exception_ptr& error) {
  ShowErrorBox(this, ErrorBoxTextOf(error));
}

}  // namespace quarnel
