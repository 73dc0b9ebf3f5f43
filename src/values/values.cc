#include "values/values.h"

#include <cmath>
#include <limits>
#include <string>

#include "text/text.h"

namespace quarnel {

double NumberOf(const Settings& settings, const SettingsField& field) {
  return field.form == ValueForm::kReal ? settings.*field.real : settings.*field.whole;
}

void SetNumber(Settings& settings, const SettingsField& field, double value) {
  if (field.form == ValueForm::kReal) {
    settings.*field.real = value;
  } else {
    settings.*field.whole = static_cast<std::int32_t>(value);
  }
}

void CopyValue(const Settings& from, Settings& to, const SettingsField& field) {
  if (field.form == ValueForm::kText) {
    to.*field.text = from.*field.text;
  } else {
    SetNumber(to, field, NumberOf(from, field));
  }
}

std::string StoredText(const Settings& settings, const SettingsField& field) {
  switch (field.form) {
    case ValueForm::kText:
      return settings.*field.text;
    case ValueForm::kReal:
      return RealToText(settings.*field.real, field.decimals);
    case ValueForm::kSize:
    case ValueForm::kCount:
      break;
  }
  return std::to_string(settings.*field.whole);
}

std::string ShownText(const Settings& settings, const SettingsField& field) {
  if (field.form == ValueForm::kReal) return RealToText(settings.*field.real, field.shownDecimals);
  return StoredText(settings, field);
}

std::optional<std::int32_t> WholeInt32(double value) {
  const double whole = std::trunc(value);
  if (!std::isfinite(whole) || whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(whole);
}

std::string DefaultShortText(const SettingsField& field) {
  switch (field.form) {
    case ValueForm::kText:
      return std::string(field.defaultText);
    case ValueForm::kReal:
      return RealToShortText(field.defaultNumber, 4);
    case ValueForm::kSize:
    case ValueForm::kCount:
      break;
  }
  return std::to_string(static_cast<std::int32_t>(field.defaultNumber));
}

}  // namespace quarnel
