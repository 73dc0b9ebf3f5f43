// The program: the main window and its event loop; --help and --version without a display.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/main_window.h"
#include "ui/map_panel.h"
#include "ui/user_folders.h"

namespace {

// Prints the text to the stream and tells whether all of it was written.
bool Print(std::FILE* stream, const std::string& text) {
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

// The answer to a call for help or the version, or a refused command line: the status to end
// with; nothing when the window is to open.
std::optional<int> Answer(const quarnel::WindowCommandLine& line) {
  using Action = quarnel::WindowCommandLine::Action;
  switch (line.action) {
    case Action::kHelp:
      return Print(stdout, quarnel::HelpText()) ? 0 : 1;
    case Action::kVersion:
      return Print(stdout, quarnel::VersionText()) ? 0 : 1;
    case Action::kRefused:
      Print(stderr, "quarnel: " + line.error + "\nRun with --help for more information.\n");
      return 2;
    case Action::kOpenWindow:
      break;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quarnel::WindowCommandLine early = quarnel::ParseWindowCommandLine(raw);
  if (early.action != quarnel::WindowCommandLine::Action::kRefused) {
    if (const auto status = Answer(early)) return *status;
  }

  // Before Qt reads any of them (its platform plugin, its standard paths).
  quarnel::IgnoreRelativeXdgPaths();
  QApplication app(argc, argv);
  // The arguments the toolkit left.
  std::vector<std::string> rest;
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) rest.push_back(arguments[i].toStdString());
  const quarnel::WindowCommandLine line = quarnel::ParseWindowCommandLine(rest);
  if (const auto status = Answer(line)) return *status;

  quarnel::SetUpApplication(app);
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/quarnel-%1.png").arg(size), QSize(size, size));
  }
  QApplication::setWindowIcon(icon);
  quarnel::TForm1 Form1;
  Form1.show();
  if (!line.report.empty()) {
    Form1.MapSide()->OpenReport(QFileInfo(QString::fromStdString(line.report)).absoluteFilePath());
  }
  return app.exec();
}
