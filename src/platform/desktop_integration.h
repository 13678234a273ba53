#pragma once
// The desktop's file-type store: this program's menu entry, the MIME types of
// the capture files, and which program opens them for the user (xdg-mime,
// which keeps the choice in the user's mimeapps.list).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

inline constexpr const char* Desktop_Entry_Name = "quaymark.desktop";

// The capture-file types of the MIME package, KV2 first.
QStringList Capture_File_Types();

// The installed entry and MIME package (data/quaymark.desktop, quaymark.xml).
// The entry's Exec names `program` when one is given.
QByteArray Desktop_Entry_Text(const QString& program = {});
QByteArray Mime_Package_Text();
// The desktop entry's Exec value for `program`, quoted as desktop entries
// require.
QString Desktop_Exec_Line(const QString& program);

// Whether a system data folder ($XDG_DATA_DIRS) holds the installed entry
// and MIME package, so the user needs no copy of their own.
bool Installed_System_Wide();

// Runs a desktop tool (xdg-mime, update-mime-database, ...) and returns its
// exit status, -1 when it is not installed or did not finish; its standard
// output goes to `output`. Tests may put a recorder in its place.
using Command_Runner =
    std::function<int(const QString& program, const QStringList& args, QByteArray* output)>;
Command_Runner Set_Command_Runner(Command_Runner runner);
int Run_Desktop_Tool(const QString& program, const QStringList& args, QByteArray* output = nullptr);

// The desktop entry the user's store names as the default program of
// `type`; empty when none is named or xdg-mime is missing.
QString Default_Program(const QString& type);

// Makes this program's entry the user's default for `types`
// (xdg-mime default). Returns the types the store does not name it for
// afterwards (all of them when xdg-mime is missing).
QStringList Make_Default_Program(const QStringList& types);

}  // namespace qm
