#pragma once
// One undo command per change of the race data, on the session's QUndoStack.
// Each holds the values before and after the change and applies them through
// the session the way every change goes: into memory, written into the
// capture file with its audit entry, the arrays reloaded from the file. A
// write that fails leaves the command off the stack (or takes it off).

#include "race_timing/race_session.h"

#include <QUndoCommand>

#include <array>

namespace qm {

class Race_Command : public QUndoCommand {
 public:
  Race_Command(Race_Session& session, const QString& text);
  void redo() final;
  void undo() final;

 protected:
  // Puts the value after (forward) or before the change in place.
  virtual bool Apply(bool forward, const QString& how) = 0;
  Race_Session& session_;

 private:
  bool first_ = true;
};

// Results of the heat: a time, a status, a clear, "Clear all results", a
// restore. The whole heat's lane records and bow workings as stored.
class Lane_Result_Command : public Race_Command {
 public:
  Lane_Result_Command(Race_Session& session, const QString& text, const QString& command,
                      Race_Session::Result_State before, Race_Session::Result_State after);

 protected:
  bool Apply(bool forward, const QString& how) override;

 private:
  QString command_;
  Race_Session::Result_State before_, after_;
};

class Correction_Command : public Race_Command {
 public:
  Correction_Command(Race_Session& session, const QString& before, const QString& after);

 protected:
  bool Apply(bool forward, const QString& how) override;

 private:
  QString before_, after_;
};

class Marker_Command : public Race_Command {
 public:
  Marker_Command(Race_Session& session, int position, const QStringList& before,
                 const QStringList& after);

 protected:
  bool Apply(bool forward, const QString& how) override;

 private:
  int position_;
  QStringList before_, after_;
};

class Goal_Line_Command : public Race_Command {
 public:
  Goal_Line_Command(Race_Session& session, const QStringList& before, const QStringList& after);

 protected:
  bool Apply(bool forward, const QString& how) override;

 private:
  QStringList before_, after_;
};

// The heat ID or the event name.
class Heat_Text_Command : public Race_Command {
 public:
  Heat_Text_Command(Race_Session& session, const QString& item, const QString& before,
                    const QString& after);

 protected:
  bool Apply(bool forward, const QString& how) override;

 private:
  QString item_, before_, after_;
};

}  // namespace qm
