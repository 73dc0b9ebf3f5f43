/*
 * Works out the per-user folders for settings and reports, each as an absolute path ending in
 * "/Quarnel/". Both go through QuarnelIn, which turns an unusable base into an empty string, so
 * callers test for empty rather than for an error. Nothing is created on disk here.
 */
#include "ui/user_folders.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <cstdlib>

namespace quarnel {
namespace {

constexpr const char* kXdgVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                         "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

// "Quarnel/" in base; empty for a base that is no absolute path.
std::string QuarnelIn(const QString& base) {
  // An empty base fails this test too. "/home/u/.config" becomes "/home/u/.config/Quarnel/".
  if (!base.startsWith(QLatin1Char('/'))) return {};
  return (base + QStringLiteral("/Quarnel/")).toStdString();
}

}  // namespace

void IgnoreRelativeXdgPaths() {
  for (const char* name : kXdgVariables) {
    const char* value = std::getenv(name);
    // An empty value is unset as well, since its first character is the terminating null.
    if (value != nullptr && value[0] != '/') ::unsetenv(name);
  }
}

std::string UserSettingsFolder() {
  const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
  // Checked here again, so the answer is the same whether or not IgnoreRelativeXdgPaths has run.
  // An unset variable reads as an empty array and falls through to ~/.config.
  if (xdg.startsWith('/')) return QuarnelIn(QString::fromLocal8Bit(xdg));
  return QuarnelIn(QDir::homePath() + QStringLiteral("/.config"));
}

std::string UserReportsFolder() {
  const std::string documents =
      QuarnelIn(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  // Empty means that Qt named no absolute documents folder; only then is the one under the home
  // folder tried.
  if (!documents.empty()) return documents;
  return QuarnelIn(QDir::homePath() + QStringLiteral("/Documents"));
}

}  // namespace quarnel
