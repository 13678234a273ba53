/*
 * Undoable commands for the race data: each one keeps the stored texts from before and after a
 * change and hands one of them to the session's matching Apply method, which writes it into the
 * file's header with audit entries and reloads the arrays. Race_Command picks which side to apply
 * and what to record as how the change came about, so the subclasses only choose the session call.
 */
#include "race_timing/result_commands.h"

namespace qm {

Race_Command::Race_Command(Race_Session& session, const QString& text)
    : QUndoCommand(text), session_(session) {}

void Race_Command::redo() {
  // The first redo runs when the command is pushed, so the trail gets the session's change_how,
  // such as "key". Every later redo is recorded as "redo".
  const QString how = first_ ? session_.change_how : QStringLiteral("redo");
  first_ = false;
  // QUndoStack drops an obsolete command, so a change the file failed to take is not left on the
  // stack to undo or redo.
  if (!Apply(true, how)) setObsolete(true);
}

void Race_Command::undo() {
  if (!Apply(false, QStringLiteral("undo"))) setObsolete(true);
}

Lane_Result_Command::Lane_Result_Command(Race_Session& session, const QString& text,
                                         const QString& command, Race_Session::Result_State before,
                                         Race_Session::Result_State after)
    : Race_Command(session, text),
      command_(command),
      before_(std::move(before)),
      after_(std::move(after)) {}

bool Lane_Result_Command::Apply(bool forward, const QString& how) {
  return session_.Apply_Results(forward ? after_ : before_, command_, how);
}

Correction_Command::Correction_Command(Race_Session& session, const QString& before,
                                       const QString& after)
    : Race_Command(session, Race_Session::Correction_Text(after.toInt())),
      before_(before),
      after_(after) {}

bool Correction_Command::Apply(bool forward, const QString& how) {
  return session_.Apply_Correction(forward ? after_ : before_, how);
}

Marker_Command::Marker_Command(Race_Session& session, int position, const QStringList& before,
                               const QStringList& after)
    : Race_Command(
          session,
          QStringLiteral("lane %1 marker moved").arg(session.markers.Item(position).Lane_number())),
      position_(position),
      before_(before),
      after_(after) {}

bool Marker_Command::Apply(bool forward, const QString& how) {
  return session_.Apply_Marker(position_, forward ? after_ : before_, how);
}

Goal_Line_Command::Goal_Line_Command(Race_Session& session, const QStringList& before,
                                     const QStringList& after)
    : Race_Command(session, QStringLiteral("goal line moved")), before_(before), after_(after) {}

bool Goal_Line_Command::Apply(bool forward, const QString& how) {
  return session_.Apply_Goal_Line(forward ? after_ : before_, how);
}

Heat_Text_Command::Heat_Text_Command(Race_Session& session, const QString& item,
                                     const QString& before, const QString& after)
    : Race_Command(session, item + QStringLiteral(" \"") + after + QLatin1Char('"')),
      item_(item),
      before_(before),
      after_(after) {}

bool Heat_Text_Command::Apply(bool forward, const QString& how) {
  return session_.Apply_Heat_Text(item_, forward ? after_ : before_, how);
}

}  // namespace qm
