/*
 * Shows one field of an open capture file and opens files for race timing. Show_Field clamps the
 * request to the file's fields, then reads and draws that field's frame. Open_For_Timing accepts
 * only files that pass is_Quaymark, then attaches the file and the player to the session before
 * announcing the opened file.
 */
#include "race_timing/file_player.h"

#include "capture_file/avi_handler.h"
#include "platform/dialogs.h"
#include "platform/failure.h"

namespace qm {

void File_Player::Show_Field(int32_t field) {
  Trapped(Where_Form("Draw_field_3", "frm_kanot_2"), [&] {
    if (!m_file.File_open()) return;
    const int32_t last = m_file.Num_fields() > 0 ? m_file.Num_fields() : 1;
    // The field is clamped to 1..Num_fields, or to 1 when the file reports no fields: 0 gives 1,
    // and 9 in a five-field file gives 5.
    m_field = field < 1 ? 1 : (field > last ? last : field);
    const Field_Selection s = m_file.Select_Field_Of(m_field);
    m_file.Read_Frame(s.eff_frameno, 1);
    m_file.Set_Draw_State(s);
  });
}

bool Open_For_Timing(const QString& path, cls_AVI_handler& file, Race_Session& session,
                     File_Player& player) {
  if (!file.Open_File(path) || !file.File_open()) return false;
  // A file that opens but fails is_Quaymark is closed again before the message, so it is never
  // left open.
  if (!file.is_Quaymark()) {
    file.Close_File();
    MsgBox(QStringLiteral("Not a valid quaymark file!"));
    return false;
  }
  session.Set_File(&file);
  session.Set_Player(&player);
  // File_Opened is called only after the file and the player are attached.
  session.File_Opened();
  return true;
}

}  // namespace qm
