// The disk changer of the floppy drives: mount another image file, a new blank formatted
// disk of a chosen format, or take the disk out. Reached from the "&Image..." button of the
// disk prompts and from a floppy drive's button.
#pragma once

namespace kv::dos {

// 0 when the disk was changed, 1 when the person cancelled, -1 when the drive is not a
// floppy drive (or the change was refused: the reason is shown in the dialog).
int run_disk_changer(char letter, void* owner);

}  // namespace kv::dos
