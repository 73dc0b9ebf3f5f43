/*
 * Turns an exception into the message and detail of an error box, and shows such a box. The
 * exception is rethrown and sorted by type, with helpers wording the file and run errors. Making
 * the text opens no window, so it can be used apart from the modal box.
 */
#include "ui/error_text.h"

#include <QMessageBox>
#include <QWidget>
#include <new>
#include <string>

#include "files/files.h"
#include "run/run.h"

namespace quarnel {
namespace {

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FileErrorText(const FileError& e) {
  if (e.failure() == FileFailure::kCannotRead) {
    return QStringLiteral("Не удалось открыть файл ") + Utf8(e.path());
  }
  return Utf8(e.what());
}

// The reason; for a message that names no file, the file before it.
QString FileErrorDetail(const FileError& e) {
  // Only a failed write needs the path here: "/tmp/a.rep: disk full", or the path alone when the
  // reason is empty.
  if (e.failure() != FileFailure::kWriteFailed) return Utf8(e.reason());
  const QString path = Utf8(e.path());
  return e.reason().empty() ? path : path + QStringLiteral(": ") + Utf8(e.reason());
}

// Every refusal other than kBadSeed gets the planet limit's text, so a new Refusal needs its own
// branch here.
QString RunErrorText(const RunError& e) {
  if (e.refusal() == Refusal::kBadSeed) {
    return QStringLiteral("Зерно должно быть целым числом от 0 до 18446744073709551615");
  }
  return QStringLiteral("Слишком много планет: %1 (не больше %2). Уменьшите количество планет "
                        "на расу.")
      .arg(static_cast<qlonglong>(e.planned()))
      .arg(static_cast<qlonglong>(kMaxPlanets));
}

}  // namespace

ErrorBoxText ErrorBoxTextOf(const std::exception_ptr& error) {
  try {
    // The pointer must not be null. The catch for bad_alloc has to precede std::exception, its
    // base, or its own text would never be used.
    std::rethrow_exception(error);
  } catch (const FileError& e) {
    return {FileErrorText(e), FileErrorDetail(e)};
  } catch (const RunError& e) {
    return {RunErrorText(e), {}};
  } catch (const std::bad_alloc&) {
    return {QStringLiteral("Не хватает памяти для карты"), {}};
  } catch (const std::exception& e) {
    const QString text = Utf8(e.what());
    return {text.isEmpty() ? QStringLiteral("?") : text, {}};
  } catch (...) {
    return {QStringLiteral("?"), {}};
  }
}

void ShowErrorBox(QWidget* parent, const ErrorBoxText& box) {
  QMessageBox message(QMessageBox::Critical, parent ? parent->window()->windowTitle() : QString(),
                      box.text, QMessageBox::Ok, parent);
  message.setInformativeText(box.detail);
  message.exec();
}

}  // namespace quarnel
