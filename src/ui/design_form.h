// The window's form as designed: its panels, the button, the settings fields with their
// captions and the gauge, at their design places scaled to the window's font, in the
// design's focus order; and the settings shown in and read from its fields.
#pragma once

#include <QSpinBox>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.h"
#include "values/values.h"

class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quarnel {

// text in Windows-1251 bytes (Utf8ToCp1251); a character that Windows-1251 cannot hold
// becomes one '?'.
std::string ToCp1251(const QString& text);

// Windows-1251 bytes as text (Cp1251ToUtf8).
QString FromCp1251(std::string_view bytes);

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

// The controls of the form, made in a window (which owns them as their parent) and named as
// designed ("Panel1", "Button2", "Edit1" …). The window's own layout holds Panel1 over the
// empty strip Panel3; the form stands in the top left corner of Panel5, whose grid leaves
// column 1 and row 3 free for the window's other parts (Room()).
class DesignForm {
 public:
  // Builds the form in window, places it for window's font and gives Button2 the focus.
  explicit DesignForm(QWidget& window);
  DesignForm(const DesignForm&) = delete;
  DesignForm& operator=(const DesignForm&) = delete;

  QFrame* Panel1() const { return panel1_; }
  QFrame* Panel2() const { return panel2_; }
  QFrame* Panel3() const { return panel3_; }
  QFrame* Panel4() const { return panel4_; }
  QFrame* Panel5() const { return panel5_; }
  QFrame* Panel6() const { return panel6_; }
  QPushButton* Button2() const { return button2_; }
  QGroupBox* GroupBox1() const { return groupBox1_; }
  QProgressBar* Gauge1() const { return gauge1_; }
  QLineEdit* Edit1() const { return edits_[0]; }
  QLineEdit* Edit2() const { return edits_[1]; }
  QLineEdit* Edit3() const { return edits_[2]; }
  QLineEdit* Edit4() const { return edits_[3]; }
  // SpinEdit1 … SpinEdit7 (HW, DW, Normal, Super, Big, Rich, Trash), in that order.
  const std::array<SpinField*, 7>& SpinEdits() const { return spins_; }
  SpinField* SpinEdit(int number) const { return spins_.at(number - 1); }
  // Label1 … Label12.
  QLabel* Label(int number) const { return labels_.at(number - 1); }

  // Panel5's grid: the form in column 0, rows 0 to 2; the rest is free.
  QGridLayout* Room() const;

  // Shows the values as the start-up does (each field as its parameter is shown: the map
  // size as an integer, Rc with 2 decimals, Kc with 3, the name, the seven counts).
  void ShowSettings(const Settings& settings);
  // The fields as a run reads them; the seed is left blank.
  RunFields ReadFields() const;

 private:
  // A field of the form and the parameter it holds: an edit field or a spin field.
  struct FormField {
    setting::Id id;
    QLineEdit* edit;
    SpinField* spin;
  };
  std::array<FormField, kSettingsCount> FormFields() const;
  void BuildFrame(QWidget& window);
  // The group box: the size and name fields, the pair coefficient and the planet counts.
  void BuildSettingsFields();
  // Every control at its design place, in pixels scaled to the font.
  void PlaceControls(const QFont& font);
  // Focus on Button2, then the fields in the order of the design.
  void SetFocusOrder();

  QFrame *panel1_ = nullptr, *panel2_ = nullptr, *panel3_ = nullptr, *panel4_ = nullptr,
         *panel5_ = nullptr, *panel6_ = nullptr;
  QPushButton* button2_ = nullptr;
  QGroupBox* groupBox1_ = nullptr;
  QProgressBar* gauge1_ = nullptr;
  std::array<QLineEdit*, 4> edits_{};
  std::array<SpinField*, 7> spins_{};
  std::array<QLabel*, 12> labels_{};
};

}  // namespace quarnel
