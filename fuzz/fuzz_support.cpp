#include "fuzz_support.h"

#include "platform/dialogs.h"
#include "platform/failure.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qmfuzz {

namespace {

// Answers every question as an operator who cancels, and keeps nothing.
class Quiet_Dialogs : public qm::Dialogs {
 public:
  qm::Answer Message(const qm::Message_Request& request) override {
    return qm::Refusal_For(request.buttons);
  }
  std::optional<QString> Input(const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  QString File(const qm::File_Request&) override { return {}; }
};

std::string& Scratch_Path() {
  static std::string path;
  return path;
}

// A run that ends normally (its time is up) leaves no scratch folder behind;
// a crash keeps it, beside the artifact, for a look.
void Remove_Scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(Scratch_Path(), ignored);
}

QString Make_Scratch() {
  // Memory-backed when the machine has it: every input is written to a file.
  const char* base = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp";
  QByteArray templ = QByteArray(base) + "/qmfuzz.XXXXXX";
  if (!::mkdtemp(templ.data())) std::abort();
  const QString dir = QString::fromLocal8Bit(templ);
  Scratch_Path() = templ.toStdString();
  std::atexit(Remove_Scratch);
  for (const char* sub : {"home", "data", "config"}) QDir(dir).mkpath(QString::fromLatin1(sub));
  ::setenv("HOME", (templ + "/home").constData(), 1);
  ::setenv("XDG_DATA_HOME", (templ + "/data").constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (templ + "/config").constData(), 1);
  static Quiet_Dialogs quiet;
  qm::Set_Dialogs(&quiet);
  qm::Set_Failure_Sink([](const qm::Failure_Report&) {});
  return dir;
}

}  // namespace

const QString& Scratch() {
  static const QString dir = Make_Scratch();
  return dir;
}

void Fresh_Folder() {
  QDir run(Scratch() + QStringLiteral("/run"));
  if (run.exists()) {
    // A read-only attribute set by the program must not stop the removal.
    for (const QFileInfo& fi : run.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
      QFile::setPermissions(fi.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    run.removeRecursively();
  }
  if (!QDir().mkpath(run.path())) std::abort();
}

QString Write_File(const QString& name, const uint8_t* data, size_t size) {
  const QString path = Scratch() + QStringLiteral("/run/") + name;
  QFile f(path);
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  if (size && f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                  static_cast<qint64>(size))
    std::abort();
  return path;
}

}  // namespace qmfuzz
