// The map panel's edit mode: the report in view edited by hand in the view (select, drag,
// delete, add, undo, redo), the selected planet's fields, the map's warnings, the figures
// made again after each edit off the window's thread, and the edited report saved.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "edit/edit.h"
#include "files/files.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarnel {

class MapPanel;
class MapView;
class PanelDialogs;
struct EditReplica;

// The edit bar of the panel: "Править" (enabled with a report in view) turns the edit mode on
// and off; undo, redo and
// "Сохранить отчёт как…"; the fields of the one selected planet; the map's warnings.
//
// In the edit mode, in the view: a click selects a planet (Ctrl adds it to the selection), a
// drag from empty space selects the planets in its box, a drag of a selected planet moves the
// selection (to hundredths), Del deletes it, the context menu adds a planet at the cursor or
// deletes the selection, Ctrl+Z and Ctrl+Shift+Z undo and redo; the wheel and the arrows still
// zoom and pan, and so does a drag with the middle button.
//
// The editor lives on the window's thread, a replica of it on the panel's thread: every edit
// is applied to both, so that the map and figures of the edited report are made there
// without a copy of the map on this thread.
class EditMode : public QWidget {
  Q_OBJECT

 public:
  EditMode(MapPanel* panel, MapView* view, PanelDialogs& dialogs, FileSystem& files,
           QWidget* parent = nullptr);
  ~EditMode() override;

  // Starts editing the report at path (UTF-8), read off the window's thread. The edited map
  // replaces the one in view when read; an error goes to an error box.
  void Begin(const QString& reportPath, double radius);
  // Leaves the edit mode (dropping unsaved edits: ask ConfirmDiscard first).
  void End();
  bool Active() const { return editor_ != nullptr; }
  // True while a report is being read for the edit mode.
  bool Starting() const { return starting_; }
  // Edits not saved yet.
  bool Modified() const { return editor_ && editor_->Modified(); }
  // True when there are no unsaved edits, or the user agrees to drop them.
  bool ConfirmDiscard();

  // Saves the edited report at path (UTF-8) off the window's thread; false while another
  // save runs. SaveAs asks for the path first (proposing NAME-edited.rep).
  bool Save(const QString& path);
  void SaveAs();
  bool Saving() const { return saving_; }

  // The editor (nullptr when not editing), for the panel and tests.
  const MapEditor* Editor() const { return editor_.get(); }
  // The selected planets' numbers.
  const std::vector<std::int32_t>& Selection() const { return selection_; }
  void Select(std::vector<std::int32_t> numbers);

  // The commands of the edit mode, as the view's mouse and keys give them.
  void MoveSelection(double dx, double dy);
  void DeleteSelection();
  void AddPlanet(const NewPlanet& planet);
  void Undo();
  void Redo();
  void ApplyToSelected(const std::function<void(MapEditor&, std::int32_t)>& edit);

  QPushButton* ToggleButton() const { return toggle_; }
  QPushButton* SaveButton() const { return saveAs_; }
  QLabel* Warnings() const { return warnings_; }

 signals:
  // The edit mode began (its map is in view) or ended.
  void ActiveChanged(bool active);
  // Unsaved edits appeared or went (saved, undone).
  void ModifiedChanged(bool modified);
  // A save finished: error empty on success.
  void Saved(const QString& error);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Overlay;
  void BuildControls();
  void BuildButtons();
  void BuildFields();
  void LayOut();
  void Started(std::shared_ptr<EditReplica> replica, std::unique_ptr<MapEditor> editor,
               QString path, std::exception_ptr error);
  // Applies an edit to the editor and queues it for the replica; an edit that cannot apply
  // is named in an error box and changes nothing.
  bool Edit(const std::function<void(MapEditor&)>& edit);
  void Refresh();
  void ShowControls(bool active);
  void ShowSelected();
  void SetField(QLineEdit* field, int which);
  std::optional<std::int32_t> NumberAt(QPointF pixel) const;
  bool MousePress(QMouseEvent* event);
  bool MouseMove(QMouseEvent* event);
  bool MouseRelease(QMouseEvent* event);
  void ContextMenu(QPointF pixel, QPoint global);
  void SaveDone(const std::exception_ptr& error, std::uint64_t savedAt);

  MapPanel* panel_;
  MapView* view_;
  PanelDialogs& dialogs_;
  FileSystem& files_;
  QPushButton* toggle_;
  QPushButton* undo_;
  QPushButton* redo_;
  QPushButton* saveAs_;
  QLabel* number_;
  QLineEdit* x_;
  QLineEdit* y_;
  QLineEdit* name_;
  QLineEdit* size_;
  QLineEdit* resources_;
  QComboBox* owner_;
  QLabel* warnings_;
  Overlay* overlay_;

  std::unique_ptr<MapEditor> editor_;
  std::shared_ptr<EditReplica> replica_;
  QString path_;
  double radius_ = 25;
  bool starting_ = false;
  bool saving_ = false;
  bool wasModified_ = false;
  std::vector<std::int32_t> selection_;
  // A drag in the view: from where (pixels), and whether it moves the selection or spans a
  // box.
  std::optional<QPointF> pressAt_, dragTo_, panFrom_;
  bool dragMoves_ = false;
  std::thread reader_, saver_;
};

}  // namespace quarnel
