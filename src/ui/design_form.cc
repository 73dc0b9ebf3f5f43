#include "ui/design_form.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <limits>

#include "text/cp1251.h"
#include "text/text.h"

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

DesignForm::DesignForm(QWidget& window) {
  BuildFrame(window);
  BuildSettingsFields();
  PlaceControls(window.font());
  SetFocusOrder();
}

QGridLayout* DesignForm::Room() const { return static_cast<QGridLayout*>(panel5_->layout()); }

std::array<DesignForm::FormField, kSettingsCount> DesignForm::FormFields() const {
  return {{{setting::SizeMap, Edit1(), nullptr},
           {setting::Rc, Edit2(), nullptr},
           {setting::Kc, Edit3(), nullptr},
           {setting::NameGame, Edit4(), nullptr},
           {setting::CountHW, nullptr, SpinEdit(1)},
           {setting::CountDW, nullptr, SpinEdit(2)},
           {setting::CountN, nullptr, SpinEdit(3)},
           {setting::CountS, nullptr, SpinEdit(4)},
           {setting::CountB, nullptr, SpinEdit(5)},
           {setting::CountR, nullptr, SpinEdit(6)},
           {setting::CountT, nullptr, SpinEdit(7)}}};
}

void DesignForm::ShowSettings(const Settings& settings) {
  for (const FormField& f : FormFields()) {
    const SettingsField& field = FieldOf(f.id);
    if (f.spin != nullptr) {
      f.spin->setValue(settings.*field.whole);
    } else {
      f.edit->setText(FromCp1251(ShownText(settings, field)));
    }
  }
}

RunFields DesignForm::ReadFields() const {
  RunFields fields;
  for (const FormField& f : FormFields()) {
    if (f.spin != nullptr) {
      fields.SetCount(f.id, f.spin->ReadValue());
    } else {
      fields[f.id] = ToCp1251(f.edit->text());
    }
  }
  return fields;
}

// The panels: the button strip, the group box and the gauge strip at the top left of the
// window, the rest of it free for other content, and the empty strip along the bottom.
void DesignForm::BuildFrame(QWidget& window) {
  window.setObjectName("Form1");
  window.setWindowTitle(QStringLiteral("Карта в формате отчетов Orbivex"));

  panel1_ = MakePanel("Panel1", &window);
  panel3_ = MakePanel("Panel3", &window);
  auto* form = new QVBoxLayout(&window);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(panel1_, 1);
  form->addWidget(panel3_);

  panel4_ = MakePanel("Panel4", panel1_);
  auto* panel1 = new QVBoxLayout(panel1_);
  panel1->setContentsMargins(0, 0, 0, 0);
  panel1->addWidget(panel4_);

  panel5_ = MakePanel("Panel5", panel4_);
  auto* panel4 = new QVBoxLayout(panel4_);
  panel4->setContentsMargins(0, 0, 0, 0);
  panel4->addWidget(panel5_);

  // The controls keep their places when the window grows: the extra room goes to the
  // column on their right and the row below them.
  panel2_ = MakePanel("Panel2", panel5_);
  groupBox1_ = Make<QGroupBox>("GroupBox1", panel5_);
  groupBox1_->setTitle(QStringLiteral("Настройки : "));
  panel6_ = MakePanel("Panel6", panel5_);
  auto* panel5 = new QGridLayout(panel5_);
  panel5->setContentsMargins(0, 0, 0, 0);
  panel5->setSpacing(0);
  panel5->addWidget(panel2_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  panel5->addWidget(groupBox1_, 1, 0, Qt::AlignLeft | Qt::AlignTop);
  panel5->addWidget(panel6_, 2, 0, Qt::AlignLeft | Qt::AlignTop);
  panel5->setColumnStretch(1, 1);
  panel5->setRowStretch(3, 1);

  // The caption set into the frame's top edge, as the classic group box draws it, whatever
  // the application's style draws for group boxes. The style is the group box's own and
  // leaves the fields inside to the application's.
  QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"));
  if (classic != nullptr) {
    classic->setParent(groupBox1_);
    groupBox1_->setStyle(classic);
  }

  // The button strip. Return and Enter press the button when it has the focus, as Space does.
  button2_ = Make<QPushButton>("Button2", panel2_);
  button2_->setText(QStringLiteral("Сделать отчет на 12 рас"));
  button2_->setToolTip(QStringLiteral("Отчет с жестко-случайной  картой"));
  button2_->setAutoDefault(true);

  // The gauge strip.
  gauge1_ = Make<QProgressBar>("Gauge1", panel6_);
  gauge1_->setRange(0, 100);
  gauge1_->setValue(0);
  gauge1_->setTextVisible(true);
  gauge1_->setFormat("%p%");
  gauge1_->setAlignment(Qt::AlignCenter);
}

void DesignForm::BuildSettingsFields() {
  // The settings fields: size and name, cluster size and pair coefficient, then the counts.
  static const char* const kLabelTexts[] = {
      "Размер Карты = ", "Размер Кластера = ", "Коэфф.удаления в паре кластеров =",
      "Кол-во планет на расу :", "HW = ", "DW = ", "Normal = ", "Super = ", "Big = ",
      "Rich = ", "Trash = ", "Имя партии : "};
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const QByteArray name = "Label" + QByteArray::number(static_cast<int>(i + 1));
    labels_[i] = MakeLabel(name.constData(), QString::fromUtf8(kLabelTexts[i]), groupBox1_);
  }
  QFont heading = Label(4)->font();
  heading.setBold(true);
  heading.setUnderline(true);
  Label(4)->setFont(heading);

  for (std::size_t i = 0; i < edits_.size(); ++i) {
    const QByteArray name = "Edit" + QByteArray::number(static_cast<int>(i + 1));
    edits_[i] = Make<QLineEdit>(name.constData(), groupBox1_);
  }
  for (std::size_t i = 0; i < spins_.size(); ++i) {
    const QByteArray name = "SpinEdit" + QByteArray::number(static_cast<int>(i + 1));
    spins_[i] = Make<SpinField>(name.constData(), groupBox1_);
    Label(static_cast<int>(i) + 5)->setBuddy(spins_[i]);  // Label5 … Label11
  }
  Label(1)->setBuddy(Edit1());
  Label(2)->setBuddy(Edit2());
  Label(3)->setBuddy(Edit3());
  Label(12)->setBuddy(Edit4());
}

// Every control at its design place, scaled to the window's font.
void DesignForm::PlaceControls(const QFont& font) {
  // The fields of GroupBox1 with the left edges of their captions; a caption stands
  // centred on its field's height, as at design.
  const struct {
    QLabel* label;
    int labelLeft;
    QWidget* field;
    DesignRect place;
  } fields[] = {
      {Label(1), 8, Edit1(), {112, 16, 65, 21}},
      {Label(12), 184, Edit4(), {256, 16, 161, 21}},
      {Label(2), 8, Edit2(), {112, 40, 65, 21}},
      {Label(3), 184, Edit3(), {376, 40, 41, 21}},
      {Label(5), 8, SpinEdit(1), {56, 88, 49, 22}},
      {Label(6), 120, SpinEdit(2), {168, 88, 49, 22}},
      {Label(7), 232, SpinEdit(3), {288, 88, 49, 22}},
      {Label(8), 8, SpinEdit(4), {56, 112, 49, 22}},
      {Label(9), 120, SpinEdit(5), {168, 112, 49, 22}},
      {Label(10), 8, SpinEdit(6), {56, 136, 49, 22}},
      {Label(11), 120, SpinEdit(7), {168, 136, 49, 22}},
  };

  FormScale scale{QFontMetricsF(font)};
  // Two pixels between a caption and its field at the least; the button's caption fits too.
  for (const auto& f : fields) {
    scale.Fit(f.label->sizeHint().width() + 2, f.place.left - f.labelLeft);
  }
  scale.Fit(button2_->sizeHint().width(), kButton2.width);

  for (const auto& f : fields) {
    const QRect place = scale.Place(f.place, f.field);
    f.field->setGeometry(place);
    const QSize label = f.label->sizeHint();
    f.label->setGeometry(scale.X(f.labelLeft), place.top() + (place.height() - label.height()) / 2,
                         label.width(), label.height());
  }
  Label(4)->setGeometry(
      QRect(QPoint(scale.X(kLabel4Left), scale.Y(kLabel4Top)), Label(4)->sizeHint()));

  button2_->setGeometry(scale.Place(kButton2, button2_));
  gauge1_->setGeometry(scale.Place(kGauge1, gauge1_));
  panel2_->setFixedSize(scale.X(kPanel2.width),
                        std::max(scale.Y(kPanel2.height), button2_->geometry().bottom() + 1 + 2));
  groupBox1_->setFixedSize(scale.X(kGroupBox1.width), scale.Y(kGroupBox1.height));
  panel6_->setFixedSize(scale.X(kPanel6.width),
                        std::max(scale.Y(kPanel6.height), gauge1_->geometry().bottom() + 1 + 2));
  panel3_->setFixedHeight(scale.Y(kPanel3Height));
}

void DesignForm::SetFocusOrder() {
  QWidget* const order[] = {button2_,  edits_[0], edits_[1], edits_[2], spins_[0], spins_[1],
                            spins_[2], spins_[3], spins_[4], spins_[5], spins_[6], edits_[3]};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  button2_->setFocus();
}

}  // namespace quarnel
