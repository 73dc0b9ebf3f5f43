// The window's error boxes: the text of every error a step of the window can end with is
// made here, and shown the same way wherever it arose.
#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace quarnel {

// An error box's message and, below it, why (the system's reason; empty when unknown).
struct ErrorBoxText {
  QString text;
  QString detail;
};

// The box for an error: a file that cannot be read as "Не удалось открыть файл <path>"; a
// report, picture or settings file that cannot be written with the program's messages
// ("Cannot create file <path>", "Stream write error", "Unable to write to <path>"); a run's
// refusals in Russian; no memory as "Не хватает памяти для карты"; anything else as what()
// says. The detail is the FileError's reason, after the file's path for "Stream write
// error", whose message names none.
ErrorBoxText ErrorBoxTextOf(const std::exception_ptr& error);

// The modal error box with an OK button: the text, and the detail beneath it.
void ShowErrorBox(QWidget* parent, const ErrorBoxText& box);

}  // namespace quarnel
