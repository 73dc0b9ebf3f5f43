/*
 * Lets the user change a report's planets on the map view: select, drag, add, delete, undo and
 * save as another report. Begin reads the report on a thread and makes two equal editors from it,
 * one for the window and one inside EditReplica. Changes from the mouse, the keys and the fields
 * go through Edit, which runs each on the window's editor and queues it for the replica, from
 * which maps and saved files are made. The two agree only as long as both get the same changes in
 * the same order.
 */
#include "ui/edit_mode.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "map/report_reader.h"
#include "mapgen/random.h"
#include "run/run.h"
#include "ui/error_text.h"
#include "ui/map_panel.h"
#include "ui/map_view.h"

namespace quarnel {

// The editor's replica on the panel's thread: the edits not applied to it yet, and what the
// last map made from it needs beside the map itself.
struct EditReplica {
  // Guards the members below: the window queues edits and compares maps while MakeMap or the
  // saving thread may be at work on the replica.
  std::mutex mutex;
  std::unique_ptr<MapEditor> editor;
  // In the order they were made; Edit puts a change here only after the window's editor has
  // accepted it.
  std::vector<std::function<void(MapEditor&)>> pending;
  // The last map made, its planets' positions by number and its warnings.
  const Map* map = nullptr;
  std::shared_ptr<const std::unordered_map<std::int32_t, std::size_t>> numbers;
  EditWarnings warnings;

  // Applies the pending edits; the caller holds the mutex.
  void Drain() {
    // MakeMap and Save both drain, whichever comes first; clearing the list keeps an edit from
    // running twice.
    for (auto& edit : pending) edit(*editor);
    pending.clear();
  }

  // The map of the edited report now, with its index by number and its warnings kept.
  std::shared_ptr<const Map> MakeMap(double radius) {
    // Held to the end, so that the map, its index and its warnings belong to the same state of the
    // report.
    const std::lock_guard<std::mutex> lock(mutex);
    Drain();
    auto made = std::make_shared<const Map>(ToMap(editor->Report()));
    auto index = std::make_shared<std::unordered_map<std::int32_t, std::size_t>>();
    index->reserve(made->planets.size());
    // If a number occurs twice, emplace keeps the first position.
    for (std::size_t i = 0; i < made->planets.size(); ++i) index->emplace(made->planets[i].number, i);
    // Kept only to be compared by address; the shared pointer returned is what owns the map.
    map = made.get();
    numbers = std::move(index);
    warnings = CheckMap(editor->Report(), radius);
    return made;
  }
};

namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The report's texts are Windows-1251; the window's fields are shown as Latin-1 would show
// the names the generator makes (ASCII), and other bytes as they are.
QString Cp1251(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The warnings of a map for the window.
QString WarningText(const EditWarnings& w) {
  // A line is added only for a warning that applies, so a map without any gives an empty text, on
  // which Refresh hides the label.
  QStringList lines;
  if (w.tooClose > 0) lines << QString::fromUtf8("Планет ближе интервала к другой: %1").arg(w.tooClose);
  if (w.offMap > 0) lines << QString::fromUtf8("Планет за краем карты: %1").arg(w.offMap);
  if (w.repeatedNames > 0) {
    lines << QString::fromUtf8("Повторённых имён: %1").arg(w.repeatedNames);
  }
  if (!w.racesWithoutHome.empty()) {
    QStringList races;
    for (int race : w.racesWithoutHome) races << Utf8(RaceName(race));
    lines << QString::fromUtf8("Без родины: %1").arg(races.join(QStringLiteral(", ")));
  }
  return lines.join(QStringLiteral("\n"));
}

// NaN is the fallback for a text that is no number; SetField tests for it and puts the old value
// back.
double ReadNumber(const QLineEdit* field) {
  return TextToReal(field->text().toStdString(), std::numeric_limits<double>::quiet_NaN());
}

// A row of the context menu for a planet without an owner. Home and daughter worlds need a race
// and get submenus of their own in ContextMenu.
struct AddChoice {
  const char* text;
  PlanetKind kind;
};
constexpr AddChoice kUninhabitedChoices[] = {
    {"Супер (S)", PlanetKind::kSuper},     {"Большая (B)", PlanetKind::kBig},
    {"Обычная (N)", PlanetKind::kNormal},  {"Богатая (R)", PlanetKind::kRich},
    {"Мусорная (T)", PlanetKind::kTrash},
};

}  // namespace

// Draws the selection, the planets being dragged and the box being spanned over the view.
class EditMode::Overlay : public QWidget {
 public:
  Overlay(EditMode* mode, QWidget* view) : QWidget(view), mode_(mode) {
    // The overlay covers the whole view, so mouse events have to fall through to the view, where
    // the event filter of EditMode picks them up.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!mode_->Active()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Map* map = mode_->view_->CurrentMap();
    const auto numbers = Numbers(map);
    // During a drag only the circles move; the planets change on release. Pressed at (100, 100)
    // and now at (130, 90), each circle is drawn 30 pixels to the right and 10 up.
    QPointF shift;
    if (mode_->dragMoves_ && mode_->pressAt_ && mode_->dragTo_) {
      shift = *mode_->dragTo_ - *mode_->pressAt_;
    }
    painter.setPen(QPen(QColor(220, 0, 120), 2));
    painter.setBrush(Qt::NoBrush);
    if (numbers) {
      for (std::int32_t number : mode_->selection_) {
        const auto at = numbers->find(number);
        // A selected planet may not be in the shown map, for example one just added whose map is
        // still to come.
        if (at == numbers->end()) continue;
        const Planet& p = map->planets[at->second];
        painter.drawEllipse(mode_->view_->ToPixel(p.x, p.y) + shift, 5, 5);
      }
    }
    // A drag that began beside the planets spans a box. It may go up or left, which gives a
    // negative size, hence normalized().
    if (!mode_->dragMoves_ && mode_->pressAt_ && mode_->dragTo_) {
      painter.setPen(QPen(QColor(220, 0, 120), 1, Qt::DashLine));
      painter.setBrush(QColor(220, 0, 120, 30));
      painter.drawRect(QRectF(*mode_->pressAt_, *mode_->dragTo_).normalized());
    }
  }

 private:
  std::shared_ptr<const std::unordered_map<std::int32_t, std::size_t>> Numbers(const Map* map) const {
    if (!mode_->replica_ || !map) return nullptr;
    const std::lock_guard<std::mutex> lock(mode_->replica_->mutex);
    // The index holds positions within one map and would point at wrong planets in another. Once
    // the replica has made a newer map, no circles are drawn until the view shows it.
    return mode_->replica_->map == map ? mode_->replica_->numbers : nullptr;
  }
  EditMode* mode_;
};

EditMode::EditMode(MapPanel* panel, MapView* view, PanelDialogs& dialogs, FileSystem& files,
                   QWidget* parent)
    : QWidget(parent), panel_(panel), view_(view), dialogs_(dialogs), files_(files) {
  // The controls and the overlay must exist before Refresh, which sets the state of both.
  BuildControls();
  overlay_ = new Overlay(this, view_);
  overlay_->show();
  view_->installEventFilter(this);
  // The map of an edit arrives after Edit has returned, so the warnings and circles that depend on
  // it are brought up to date here.
  connect(panel_, &MapPanel::RequestDone, this, [this] { Refresh(); });
  ShowControls(false);
  Refresh();
}

EditMode::~EditMode() {
  // Both threads use this object to post their results, and destroying a std::thread that is still
  // joinable ends the program. A read or save under way is therefore waited for.
  if (reader_.joinable()) reader_.join();
  if (saver_.joinable()) saver_.join();
}

void EditMode::BuildControls() {
  // LayOut comes last: it places the widgets made by the other two and takes its tooltips from
  // their accessible names.
  setObjectName(QStringLiteral("EditMode"));
  BuildButtons();
  BuildFields();
  LayOut();
}

void EditMode::BuildButtons() {
  auto button = [this](const char* text, const char* name, const char* tip) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    // Drops the ellipsis character, which belongs to the look of the button and not to its name.
    b->setAccessibleName(QString::fromUtf8(text).remove(QChar(0x2026)));
    b->setToolTip(QString::fromUtf8(tip));
    return b;
  };
  toggle_ = button("Править", "EditToggle",
                   "Править карту в окне: щелчок выбирает планету, перетаскивание двигает, "
                   "Del удаляет, правая кнопка добавляет");
  toggle_->setCheckable(true);
  undo_ = button("Отменить", "EditUndo", "Отменить правку (Ctrl+Z)");
  redo_ = button("Вернуть", "EditRedo", "Вернуть правку (Ctrl+Shift+Z)");
  saveAs_ = button("Сохранить отчёт как…", "EditSaveAs", "Сохранить правленую карту отчётом");
  connect(toggle_, &QPushButton::toggled, this, [this](bool on) {
    // The toggled signal also comes when the code itself calls setChecked. Started and End change
    // the editor before they set the toggle, so their calls find the mode already as wanted and
    // stop here.
    if (on == Active() || starting_) return;
    if (on) {
      Begin(QString(), 0);
    } else if (ConfirmDiscard()) {
      End();
    } else {
      // The user kept the edits, so the button goes back down; the signal this sends is stopped by
      // the test above.
      toggle_->setChecked(true);
    }
  });
  connect(undo_, &QPushButton::clicked, this, &EditMode::Undo);
  connect(redo_, &QPushButton::clicked, this, &EditMode::Redo);
  connect(saveAs_, &QPushButton::clicked, this, &EditMode::SaveAs);
  // Both shortcuts hang on the panel and work while the focus is anywhere within it, not just on
  // these controls. Outside the edit mode Undo and Redo do nothing.
  auto* undoKey = new QShortcut(QKeySequence::Undo, panel_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  auto* redoKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")), panel_, nullptr,
                                nullptr, Qt::WidgetWithChildrenShortcut);
  connect(undoKey, &QShortcut::activated, this, &EditMode::Undo);
  connect(redoKey, &QShortcut::activated, this, &EditMode::Redo);
}

// The selected planet's number, fields and owner, and the warnings.
void EditMode::BuildFields() {
  number_ = new QLabel(this);
  number_->setObjectName(QStringLiteral("EditNumber"));
  number_->setAccessibleName(QString::fromUtf8("Выбранная планета"));
  // Each field as wide as its widest usual text.
  auto field = [this](const char* name, const char* accessible, int which, const char* widest) {
    auto* f = new QLineEdit(this);
    f->setObjectName(QString::fromUtf8(name));
    f->setAccessibleName(QString::fromUtf8(accessible));
    f->setFixedWidth(f->fontMetrics().horizontalAdvance(QString::fromLatin1(widest)) + 12);
    // The signal comes on Return and when the focus leaves the field; SetField sorts out a text
    // that changes nothing. The number tells it which value the field holds: 0 x, 1 y, 2 name, 3
    // size, 4 resources.
    connect(f, &QLineEdit::editingFinished, this, [this, f, which] { SetField(f, which); });
    return f;
  };
  x_ = field("EditX", "X выбранной планеты", 0, "-000.00");
  y_ = field("EditY", "Y выбранной планеты", 1, "-000.00");
  name_ = field("EditName", "Имя выбранной планеты", 2, "HW-0000-00");
  size_ = field("EditSize", "Размер выбранной планеты", 3, "0000.00");
  resources_ = field("EditResources", "Ресурсы выбранной планеты", 4, "00.00");
  owner_ = new QComboBox(this);
  owner_->setObjectName(QStringLiteral("EditOwner"));
  owner_->setAccessibleName(QString::fromUtf8("Владелец выбранной планеты"));
  owner_->addItem(QString::fromUtf8("Ничья"), kUninhabitedOwner);
  // The owner is stored as the row's data, by which ShowSelected finds the row again.
  for (int race = 1; race <= kRaceCount; ++race) owner_->addItem(Utf8(RaceName(race)), race);
  // activated is sent only for a choice by the user, so ShowSelected can set the row without
  // causing an edit.
  connect(owner_, &QComboBox::activated, this, [this](int row) {
    const int owner = owner_->itemData(row).toInt();
    ApplyToSelected([owner](MapEditor& e, std::int32_t n) { e.SetOwner(n, owner); });
  });
  warnings_ = new QLabel(this);
  warnings_->setObjectName(QStringLiteral("EditWarnings"));
  warnings_->setAccessibleName(QString::fromUtf8("Предупреждения правки"));
  warnings_->setStyleSheet(QStringLiteral("color: #a03000"));
  warnings_->setWordWrap(true);
}

void EditMode::LayOut() {
  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(toggle_), static_cast<QWidget*>(undo_),
                     static_cast<QWidget*>(redo_), static_cast<QWidget*>(saveAs_)}) {
    buttons->addWidget(w);
  }
  // The label takes the spare width, which keeps the buttons together on the left.
  buttons->addWidget(number_, 1);
  auto* fields = new QHBoxLayout;
  auto labelled = [this, fields](const char* text, QWidget* w) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setBuddy(w);
    label->setToolTip(w->accessibleName());
    w->setToolTip(w->accessibleName());
    fields->addWidget(label);
    fields->addWidget(w);
  };
  labelled("X:", x_);
  labelled("Y:", y_);
  labelled("Имя:", name_);
  labelled("S:", size_);
  labelled("R:", resources_);
  labelled("Чья:", owner_);
  fields->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(buttons);
  layout->addLayout(fields);
  layout->addWidget(warnings_);
}

void EditMode::Begin(const QString& reportPath, double radius) {
  // The path given comes first, then the panel's report, then the user's choice in a dialog. With
  // none of them the mode does not begin.
  QString path = reportPath.isEmpty() ? panel_->ReportPath() : reportPath;
  if (path.isEmpty()) path = dialogs_.ChooseReport(this);
  if (path.isEmpty()) {
    toggle_->setChecked(false);
    return;
  }
  // A radius of 0 or less means the panel's own.
  radius_ = radius > 0 ? radius : panel_->Radius();
  // Keeps the toggle disabled and its signal ignored until Started runs.
  starting_ = true;
  Refresh();
  // Assigning to a std::thread that is still joinable ends the program, so the thread of an
  // earlier Begin is joined first.
  if (reader_.joinable()) reader_.join();
  reader_ = std::thread([this, path, files = &files_] {
    std::shared_ptr<EditReplica> replica;
    std::unique_ptr<MapEditor> editor;
    std::exception_ptr error;
    // An exception that left the thread function would end the program, so it is carried to
    // Started, which shows it.
    try {
      const std::string file = path.toStdString();
      EditableReport report = ParseEditableReport(ReadFile(file, kMaxReportBytes, *files));
      // Thrown inside the try block, so a file without planets is reported just as a failed read
      // is.
      if (report.planets.empty()) throw Error("В файле нет строк планет: " + file);
      replica = std::make_shared<EditReplica>();
      // The replica gets a copy and the window's editor the report itself; the move has to come
      // second.
      replica->editor = std::make_unique<MapEditor>(report);
      editor = std::make_unique<MapEditor>(std::move(report));
    } catch (...) {
      error = std::current_exception();
    }
    // Queues the call to Started on this object's own thread, as widgets may be touched only
    // there. The editor travels in a shared_ptr because a lambda that holds a unique_ptr cannot be
    // copied.
    QMetaObject::invokeMethod(
        this,
        [this, replica, editor = std::shared_ptr<MapEditor>(std::move(editor)), path, error] {
          std::unique_ptr<MapEditor> owned;
          if (editor) owned = std::make_unique<MapEditor>(std::move(*editor));
          Started(std::move(replica), std::move(owned), path, error);
        },
        Qt::QueuedConnection);
  });
}

void EditMode::Started(std::shared_ptr<EditReplica> replica, std::unique_ptr<MapEditor> editor,
                       QString path, std::exception_ptr error) {
  // Cleared before the toggle is set below, on either path. After an error the editor, replica and
  // selection stay as they were.
  starting_ = false;
  if (error) {
    toggle_->setChecked(false);
    dialogs_.ShowError(this, ErrorBoxTextOf(error));
    Refresh();
    return;
  }
  replica_ = std::move(replica);
  editor_ = std::move(editor);
  path_ = path;
  selection_.clear();
  toggle_->setChecked(true);
  ShowControls(true);
  const double radius = radius_;
  auto replica_ptr = replica_;
  // The function holds the replica itself and a copy of the radius, so it does not touch this
  // object and stays valid if End drops the replica meanwhile.
  panel_->ShowEdited([replica_ptr, radius] { return replica_ptr->MakeMap(radius); }, radius,
                     QString::fromUtf8("Правка %1").arg(QFileInfo(path_).fileName()), false);
  Refresh();
  emit ActiveChanged(true);
}

// Leaves the mode and drops all edits without asking; a caller that wants the question puts
// ConfirmDiscard first, as the toggle does. The editor goes first so that the toggle's signal
// finds the mode already ended. A save under way keeps its own share of the replica.
void EditMode::End() {
  editor_.reset();
  replica_.reset();
  selection_.clear();
  pressAt_.reset();
  dragTo_.reset();
  toggle_->setChecked(false);
  ShowControls(false);
  Refresh();
  emit ActiveChanged(false);
}

// True when there is nothing to lose or the user agrees to lose it. It only asks; ending the mode
// is left to the caller.
bool EditMode::ConfirmDiscard() {
  if (!Modified()) return true;
  return dialogs_.ConfirmDiscardEdits(window());
}

// The one way to change the report once editing has begun. The function runs twice, now on the
// window's editor and later on the replica, perhaps on another thread: it must hold its values by
// copy and do the same both times. Returns false when there is no editor or the edit is refused.
bool EditMode::Edit(const std::function<void(MapEditor&)>& edit) {
  if (!editor_) return false;
  try {
    edit(*editor_);
  } catch (const EditError& e) {
    // A refused edit is shown and not queued, so the replica gets only edits that worked here.
    dialogs_.ShowError(this, ErrorBoxText{Utf8(e.what()), {}});
    return false;
  }
  {
    const std::lock_guard<std::mutex> lock(replica_->mutex);
    replica_->pending.push_back(edit);
  }
  auto replica = replica_;
  const double radius = radius_;
  panel_->ShowEdited([replica, radius] { return replica->MakeMap(radius); }, radius,
                     QString::fromUtf8("Правка %1").arg(QFileInfo(path_).fileName()), true);
  // Buttons and fields follow the window's editor at once; the warnings wait for the new map.
  Refresh();
  return true;
}

// Moves by a distance in map units. The targets are worked out here as absolute places: a planet
// at (10, 20) moved by (3, -1) goes to (13, 19). Numbers the editor does not find are left out,
// and the rest go as a single edit.
void EditMode::MoveSelection(double dx, double dy) {
  if (!editor_ || selection_.empty()) return;
  std::vector<PlanetMove> moves;
  for (std::int32_t number : selection_) {
    if (const auto at = editor_->Find(number)) {
      const PlanetFields& f = editor_->Report().planets[*at].fields;
      moves.push_back({number, f.x + dx, f.y + dy});
    }
  }
  Edit([moves](MapEditor& e) { e.MoveMany(moves); });
}

void EditMode::DeleteSelection() {
  if (!editor_ || selection_.empty()) return;
  // A copy, since the replica runs the edit later, when Select has already emptied the selection.
  // If the edit is refused the selection stays.
  const std::vector<std::int32_t> numbers = selection_;
  if (Edit([numbers](MapEditor& e) { e.DeleteMany(numbers); })) Select({});
}

void EditMode::AddPlanet(const NewPlanet& planet) {
  // The same seed for the editor and its replica: they draw the same values.
  const std::uint64_t seed = FreshSeed();
  // The generator is made inside the function, so each of the two runs starts afresh from the
  // seed. One shared by both would already have moved on at the second run.
  if (Edit([planet, seed](MapEditor& e) {
        EngineRandom random(seed);
        e.Add(planet, random);
      })) {
    // The planet added has the largest number.
    std::int32_t number = 0;
    for (const EditPlanet& p : editor_->Report().planets) number = std::max(number, p.fields.number);
    Select({number});
  }
}

void EditMode::Undo() {
  // Undo goes through Edit like any change, so the replica steps back as well and the two
  // histories stay in step.
  if (editor_ && editor_->CanUndo()) Edit([](MapEditor& e) { e.Undo(); });
}

void EditMode::Redo() {
  if (editor_ && editor_->CanRedo()) Edit([](MapEditor& e) { e.Redo(); });
}

void EditMode::ApplyToSelected(const std::function<void(MapEditor&, std::int32_t)>& edit) {
  // The fields show a single planet, so with none or several selected nothing is changed. The
  // number is copied because the selection may be another one by the time the replica runs the
  // edit.
  if (selection_.size() != 1) return;
  const std::int32_t number = selection_.front();
  Edit([edit, number](MapEditor& e) { edit(e, number); });
}

// Takes over what was typed in a field. A text that cannot be used is replaced by the planet's
// present value, and one that changes nothing makes no edit, which keeps empty steps out of the
// undo history.
void EditMode::SetField(QLineEdit* field, int which) {
  if (!editor_ || selection_.size() != 1) return;
  const auto at = editor_->Find(selection_.front());
  if (!at) return;
  const PlanetFields& f = editor_->Report().planets[*at].fields;
  if (which == 2) {
    const std::string name = field->text().toStdString();
    // Tested before Edit, so neither editor gets such a name.
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
      dialogs_.ShowError(this, ErrorBoxText{QString::fromUtf8("Имя планеты — одно слово без пробелов"), {}});
      ShowSelected();
      return;
    }
    if (name != f.name) ApplyToSelected([name](MapEditor& e, std::int32_t n) { e.SetName(n, name); });
    return;
  }
  const double v = ReadNumber(field);
  // Indexed by the field's number; the 0 only fills the place of the name, which has been dealt
  // with above.
  const double now[] = {f.x, f.y, 0, f.size, f.resources};
  // Compared as shown, with two decimals. A planet at 12.341 shows 12.34; leaving that field
  // untouched must not move the planet to 12.34, and since both texts are equal no edit is made.
  if (std::isnan(v) || RealToText(v, 2) == RealToText(now[which], 2)) {
    ShowSelected();
    return;
  }
  // Move takes both coordinates, so the one not typed is passed on with its full precision.
  const double x = f.x, y = f.y;
  switch (which) {
    case 0: return ApplyToSelected([v, y](MapEditor& e, std::int32_t n) { e.Move(n, v, y); });
    case 1: return ApplyToSelected([v, x](MapEditor& e, std::int32_t n) { e.Move(n, x, v); });
    case 3: return ApplyToSelected([v](MapEditor& e, std::int32_t n) { e.SetSize(n, v); });
    case 4: return ApplyToSelected([v](MapEditor& e, std::int32_t n) { e.SetResources(n, v); });
    default: return;
  }
}

// Replaces the selection and shows it in the fields and circles. The list is taken by value, so
// the selection itself can be passed in, as MousePress does.
void EditMode::Select(std::vector<std::int32_t> numbers) {
  selection_ = std::move(numbers);
  ShowSelected();
  overlay_->update();
}

// Only the toggle shows outside the edit mode.
void EditMode::ShowControls(bool active) {
  // Direct children only, so the inner parts of the combo box and the fields are left alone. The
  // warnings are left to Refresh, which shows them only when there is a text.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w != toggle_ && w != warnings_) w->setVisible(active);
  }
}

void EditMode::Refresh() {
  const bool active = Active();
  // Editing needs a report in view (a run's or one opened).
  toggle_->setEnabled(!starting_ && (active || !panel_->ReportPath().isEmpty()));
  undo_->setEnabled(active && editor_->CanUndo());
  redo_->setEnabled(active && editor_->CanRedo());
  saveAs_->setEnabled(active && !saving_);
  if (replica_) {
    std::lock_guard<std::mutex> lock(replica_->mutex);
    // Warnings are taken only when they belong to the map in view; until the map of a new edit
    // arrives the label keeps its earlier text.
    if (replica_->map == view_->CurrentMap()) warnings_->setText(WarningText(replica_->warnings));
  } else {
    warnings_->clear();
  }
  warnings_->setVisible(active && !warnings_->text().isEmpty());
  ShowSelected();
  overlay_->update();
  if (Modified() != wasModified_) {
    // Set before the signal, so that a slot leading back to Refresh does not send it again.
    wasModified_ = Modified();
    emit ModifiedChanged(wasModified_);
  }
}

void EditMode::ShowSelected() {
  // Stays empty unless exactly one planet is selected and the editor still has it; the fields are
  // then cleared and disabled. Filling them by setText does not send editingFinished, so showing a
  // planet makes no edit.
  std::optional<std::size_t> at;
  if (editor_ && selection_.size() == 1) at = editor_->Find(selection_.front());
  for (QWidget* w : {static_cast<QWidget*>(x_), static_cast<QWidget*>(y_),
                     static_cast<QWidget*>(name_), static_cast<QWidget*>(size_),
                     static_cast<QWidget*>(resources_), static_cast<QWidget*>(owner_)}) {
    w->setEnabled(at.has_value());
  }
  if (!at) {
    number_->setText(selection_.empty() ? QString::fromUtf8("Планета не выбрана")
                                        : QString::fromUtf8("Выбрано планет: %1").arg(selection_.size()));
    for (QLineEdit* f : {x_, y_, name_, size_, resources_}) f->clear();
    return;
  }
  const EditPlanet& p = editor_->Report().planets[*at];
  number_->setText(QString::fromUtf8("Планета %1").arg(p.fields.number));
  x_->setText(Utf8(RealToText(p.fields.x, 2)));
  y_->setText(Utf8(RealToText(p.fields.y, 2)));
  name_->setText(Cp1251(p.fields.name));
  size_->setText(Utf8(RealToText(p.fields.size, 2)));
  resources_->setText(Utf8(RealToText(p.fields.resources, 2)));
  owner_->setCurrentIndex(owner_->findData(p.owner));
}

// Turns the view's position in its map into the planet's number, which is what the selection holds
// and the editor looks up.
std::optional<std::int32_t> EditMode::NumberAt(QPointF pixel) const {
  const Map* map = view_->CurrentMap();
  if (!map) return std::nullopt;
  const std::optional<std::size_t> at = view_->PlanetAt(pixel);
  if (!at) return std::nullopt;
  return map->planets[*at].number;
}

bool EditMode::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps an event from the view, false lets the view handle it too.
  if (watched != view_) return QWidget::eventFilter(watched, event);
  // Done outside the edit mode as well, so that the overlay has the right size when the mode
  // begins.
  if (event->type() == QEvent::Resize) overlay_->setGeometry(view_->rect());
  if (!Active()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: return MousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: return MouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: return MouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
      // A left double click goes no further than here, so nothing the view may do with one happens
      // during editing.
      return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::ContextMenu: {
      auto* menu = static_cast<QContextMenuEvent*>(event);
      ContextMenu(menu->pos(), menu->globalPos());
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Delete) {
        DeleteSelection();
        return true;
      }
      return false;
    }
    default: return QWidget::eventFilter(watched, event);
  }
}

bool EditMode::MousePress(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    panFrom_ = event->position();
    return true;
  }
  if (event->button() != Qt::LeftButton) return false;
  view_->setFocus();
  const std::optional<std::int32_t> number = NumberAt(event->position());
  const bool adding = event->modifiers() & Qt::ControlModifier;
  // A press on a planet that is already selected leaves the selection alone, so a whole group can
  // be dragged by one of its members. With Ctrl an unselected planet joins the others, without it
  // the planet replaces them.
  if (number) {
    const bool selected = std::find(selection_.begin(), selection_.end(), *number) != selection_.end();
    if (adding && !selected) {
      selection_.push_back(*number);
      Select(selection_);
    } else if (!selected) {
      Select({*number});
    }
  } else if (!adding) {
    Select({});
  }
  pressAt_ = event->position();
  dragTo_.reset();
  // Decided once at the press: a drag from a planet moves the selection, a drag from an empty
  // place spans a box.
  dragMoves_ = number.has_value();
  return true;
}

bool EditMode::MouseMove(QMouseEvent* event) {
  if (panFrom_ && (event->buttons() & Qt::MiddleButton)) {
    // Pans by the step since the last event and moves the start along: from 100 to 110 to 125
    // makes steps of 10 and 15. The circles are redrawn because their pixel places depend on the
    // view.
    view_->Pan(event->position() - *panFrom_);
    panFrom_ = event->position();
    overlay_->update();
    return true;
  }
  if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return false;
  dragTo_ = event->position();
  overlay_->update();
  return true;
}

bool EditMode::MouseRelease(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    panFrom_.reset();
    return true;
  }
  if (event->button() != Qt::LeftButton || !pressAt_) return false;
  const QPointF from = *pressAt_;
  const std::optional<QPointF> to = dragTo_;
  // The drag is closed before the edit below, so that repaints during it, or behind an error
  // message, show no shifted circles or box.
  pressAt_.reset();
  dragTo_.reset();
  // Shorter movements count as a click: 1 across and 1 down make 2 and are ignored, 2 and 1 make 3
  // and are a drag.
  if (to && (*to - from).manhattanLength() >= 3) {
    const QPointF a = view_->ToMap(from), b = view_->ToMap(*to);
    if (dragMoves_) {
      MoveSelection(b.x() - a.x(), b.y() - a.y());
    } else if (const Map* map = view_->CurrentMap()) {
      // The box may be spanned from any corner, so its edges are sorted first. Planets right on an
      // edge are inside.
      const double x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
      const double y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
      std::vector<std::int32_t> inside = (event->modifiers() & Qt::ControlModifier)
                                             ? selection_
                                             : std::vector<std::int32_t>{};
      for (const Planet& p : map->planets) {
        if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) inside.push_back(p.number);
      }
      Select(std::move(inside));
    }
  }
  overlay_->update();
  return true;
}

void EditMode::ContextMenu(QPointF pixel, QPoint global) {
  // Taken before the menu opens, so the planet lands where the click was, wherever the mouse goes
  // afterwards.
  const QPointF at = view_->ToMap(pixel);
  QMenu menu(this);
  QMenu* add = menu.addMenu(QString::fromUtf8("Добавить планету здесь"));
  for (const AddChoice& choice : kUninhabitedChoices) {
    add->addAction(QString::fromUtf8(choice.text), this, [this, choice, at] {
      NewPlanet p;
      p.kind = choice.kind;
      p.x = at.x();
      p.y = at.y();
      AddPlanet(p);
    });
  }
  for (const auto& [text, kind] : {std::pair{"Родина (HW)", PlanetKind::kHomeWorld},
                                   std::pair{"Дочерний мир (DW)", PlanetKind::kDaughterWorld}}) {
    QMenu* races = add->addMenu(QString::fromUtf8(text));
    for (int race = 1; race <= kRaceCount; ++race) {
      // The kind is copied under its own name because C++17 does not let a lambda capture a
      // structured binding directly.
      races->addAction(Utf8(RaceName(race)), this, [this, kind = kind, race, at] {
        NewPlanet p;
        p.kind = kind;
        p.owner = race;
        p.x = at.x();
        p.y = at.y();
        AddPlanet(p);
      });
    }
  }
  QAction* remove = menu.addAction(QString::fromUtf8("Удалить выбранные (Del)"), this,
                                   &EditMode::DeleteSelection);
  remove->setEnabled(!selection_.empty());
  menu.exec(global);
}

void EditMode::SaveAs() {
  if (!editor_ || saving_) return;
  const QString proposed = Utf8(EditedReportPath(path_.toStdString()));
  // An empty path means the dialog was cancelled, and nothing is saved.
  const QString path = dialogs_.ChooseEditedReport(this, proposed);
  if (!path.isEmpty()) Save(path);
}

// Starts saving on a thread. True means only that it has begun; the outcome comes with the Saved
// signal. One save runs at a time, and editing may go on meanwhile.
bool EditMode::Save(const QString& path) {
  if (!editor_ || saving_) return false;
  saving_ = true;
  Refresh();
  if (saver_.joinable()) saver_.join();
  // Taken now, so that SaveDone marks this state as saved and not whatever the editor has reached
  // by then.
  const std::uint64_t state = editor_->State();
  // Writes from the replica, as the window's editor may change meanwhile. The thread holds a share
  // of the replica, so the save can finish even after End.
  saver_ = std::thread([this, replica = replica_, target = path.toStdString(), files = &files_, state] {
    std::exception_ptr error;
    try {
      TextLines lines;
      {
        // Held only while the lines are made; new edits and maps do not wait for the disk.
        const std::lock_guard<std::mutex> lock(replica->mutex);
        replica->Drain();
        lines = WriteEditableReport(replica->editor->Report());
      }
      SaveReport(target, lines, *files);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this, [this, error, state] { SaveDone(error, state); }, Qt::QueuedConnection);
  });
  return true;
}

// Back on the window's thread. The editor may be gone if the mode ended during the save, and then
// there is nothing to mark. Saved carries the error's text, or an empty one on success.
void EditMode::SaveDone(const std::exception_ptr& error, std::uint64_t savedAt) {
  saving_ = false;
  QString text;
  if (error) {
    const ErrorBoxText box = ErrorBoxTextOf(error);
    text = box.text;
    dialogs_.ShowError(this, box);
  } else if (editor_) {
    editor_->MarkSaved(savedAt);
  }
  Refresh();
  emit Saved(text);
}

}  // namespace quarnel
