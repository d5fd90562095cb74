// The packer's commands beyond the round trip: hostile archive tables, the questions for
// existing files, listing, passwords, the refusals of the start, and an archive that would
// pack itself.
#include <cstring>
#include <set>

#include "packcmd_fixture.h"
#include "support/sparse_files.h"
#include "packer/archive_writer.h"
#include "packer/memory_parts.h"
#include "shell/app_state.h"

namespace {

using kv::packer::ArchiveRecord;

// Builds a record without checking it, so that malformed names reach the reader. Up to nine bytes
// of the name and four of the extension are copied into a zeroed record: "ABCDEFGHI" takes all
// nine and leaves no terminating zero, while a shorter name keeps one.
ArchiveRecord raw_record(const char* name, const char* ext, uint8_t attr, uint32_t size = 0) {
  ArchiveRecord r{};
  std::memcpy(r.name, name, std::min<size_t>(std::strlen(name), 9));
  std::memcpy(r.ext, ext, std::min<size_t>(std::strlen(ext), 4));
  r.attr = attr;
  kv::packer::put_le32(r.size, size);
  return r;
}

// Adds to the packer fixture what these tests share: archives built from raw records, a snapshot
// of the host directory to compare before and after a command, a count of the overwrite questions,
// and one packing run of TOP.TXT and RUNS.BIN.
class Commands : public pctest::Packer {
 protected:
  // Writes an archive of the given records (files of size 0 or with `fill` bytes each) into
  // the host path; records are taken as they are, unchecked.
  void write_archive(const std::string& rel, const std::vector<ArchiveRecord>& records) {
    kv::packer::ArchiveWriter w;
    kv::packer::MemoryPartTarget t;
    kv::packer::WriterOptions o;
    ASSERT_EQ(w.begin(t, kv::g_app.tables, o), 0);
    for (const auto& r : records) {
      // The stream is the struct's own bytes followed by as many 'h' bytes as the record
      // announces; a record of size 0 has no body.
      ASSERT_EQ(w.put(reinterpret_cast<const uint8_t*>(&r), sizeof r), 0);
      std::string body(kv::packer::record_size(r), 'h');
      if (!body.empty()) {
        ASSERT_EQ(w.put(reinterpret_cast<const uint8_t*>(body.data()), body.size()), 0);
      }
    }
    uint8_t zero[24] = {};
    ASSERT_EQ(w.put(zero, sizeof zero), 0);
    ASSERT_EQ(w.finish(), 0);
    // Just the first part is copied to disk, so the records must be few enough to fit in one; a
    // second part would be lost without this check.
    ASSERT_EQ(t.parts.size(), 1u);
    kvtest::write_file(c(rel), std::string(t.parts[0].begin(), t.parts[0].end()));
  }
  size_t uprep_count() {
    std::string t = transcript();
    size_t n = 0;
    // The space after UPREP keeps longer dialog names out of the count. The transcript runs on
    // through the test, so callers compare counts taken before and after a command.
    for (size_t at = t.find("DIALOG UPREP "); at != std::string::npos; at = t.find("DIALOG UPREP ", at + 1)) ++n;
    return n;
  }
  std::set<std::string> host_tree() {
    std::set<std::string> s;
    // Paths are collected without contents, so a rewritten file goes unnoticed here. The
    // transcript is the test's own log and is left out.
    for (auto& e : fotest::fs::recursive_directory_iterator(dir.path()))
      if (e.path().filename() != "transcript.txt") s.insert(e.path().string());
    return s;
  }
  // TOP.TXT and RUNS.BIN must already be in WORK. With a password the code is answered twice,
  // since packing asks for it a second time to confirm it.
  void pack_work_files(const char* prefix, const std::string& pw = "") {
    panes("\\WORK", "\\OUT");
    for (const char* n : {"TOP", "RUNS"}) select(n, n[0] == 'T' ? "TXT" : "BIN");
    std::string a = pack_answers(476, 512, prefix, pw) + "dialog PACKFZ\n  press 1\n";
    if (!pw.empty()) a += code_answers(pw, 2);
    command(9087, a);
    ASSERT_FALSE(has_line("ERREUR")) << all_lines();
    close_report();
    // The free space the procedure filled in is what the transcript shows.
    std::string t = transcript();
    size_t at = t.find("DIALOG PACKFZ");
    ASSERT_NE(at, std::string::npos) << t;
    EXPECT_NE(t.find(" Octets", at), std::string::npos) << t.substr(at, 300);
  }
};

struct Hostile {
  const char* label;
  std::vector<ArchiveRecord> records;
};

TEST_F(Commands, HostileTablesCreateNothingOutsideTheTarget) {
  // Attribute bytes for a file, a directory and the end of a directory. D is the DOS directory bit
  // and E adds 0x40 to it.
  const uint8_t F = 0x00, D = 0x10, E = 0x50;
  std::vector<ArchiveRecord> deep;
  for (int i = 0; i < 40; ++i) deep.push_back(raw_record("DEEPDIR", "", D));
  deep.push_back(raw_record("LAST", "TXT", F, 3));
  // The end-of-directory case leaves a directory that was not entered; if obeyed, it would put
  // ESC.TXT one level above \BACK. The parent, backslash and drive cases aim outside through the
  // name itself.
  const std::vector<Hostile> cases = {
      {"parent directory", {raw_record("..", "", D), raw_record("X", "TXT", F, 5)}},
      {"dot", {raw_record(".", "", D), raw_record("X", "TXT", F, 5)}},
      {"backslash in name", {raw_record("..\\ESC", "", F, 5)}},
      {"drive in name", {raw_record("C:ESC", "", F, 5)}},
      {"slash in extension", {raw_record("OK", "/..", F, 5)}},
      {"end of directory at the top", {raw_record("OUT", "", E), raw_record("ESC", "TXT", F, 5)}},
      {"unterminated name", {raw_record("ABCDEFGHI", "", F, 5)}},
      {"unknown kind", {raw_record("ODD", "", 0x80, 5)}},
      {"too deep", deep},
  };
  folder("BACK");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    // BACK starts empty in each round and the snapshot is taken after the archive is written, so
    // neither leftovers nor EVIL0000.KVC itself blur which paths the command created.
    fotest::fs::remove_all(c("BACK"));
    folder("BACK");
    write_archive("WORK/EVIL0000.KVC", k.records);
    panes("\\WORK", "\\BACK");
    const auto before = host_tree();
    select("EVIL0000", "KVC");
    command(9089, "dialog UNPACK2\n  press 1\n");
    EXPECT_TRUE(has_line("ERREUR : Le format du fichier n'est pas traité par cette version")) << all_lines();
    close_report();
    for (const auto& p : host_tree())
      if (!before.count(p)) {
        // rfind with position 0 tests for a prefix. New paths below BACK are tolerated, since the
        // test is about the borders of the target; the slash keeps out siblings such as BACK2.
        EXPECT_EQ(p.rfind(c("BACK/"), 0), 0u) << p;
      }
  }
}

TEST_F(Commands, ExistingFilesAskRenameAndOverwriteAll) {
  put("WORK/TOP.TXT", text_bytes(3000, 5), 1);
  put("WORK/RUNS.BIN", text_bytes(4000, 6), 2);
  // The prefix is upper-cased, filled to four characters with underscores and followed by the part
  // number: dup becomes DUP_0000.KVC, ok becomes OK__0000.KVC.
  pack_work_files("dup");
  folder("BACK");
  put("BACK/TOP.TXT", "old top", 3);
  put("BACK/TOP2.TXT", "taken", 3);
  put("BACK/RUNS.BIN", "old runs", 3);
  put("BACK/X/Y", "", 3);
  panes("\\OUT", "\\BACK");
  select("DUP_0000", "KVC");
  // RUNS.BIN comes first (pane order of the packing): overwrite it; then TOP.TXT: a new
  // name that is taken too, then a free one.
  command(9089,
          "dialog UNPACK2\n  press 1\n"
          "dialog UPREP\n  check 654 1\n  press 1\n"
          "dialog UPREP\n  check 656 1\n  press 1\n"
          "dialog GETNAME\n  set 421 TOP2\n  set 420 TXT\n  press 1\n"
          "dialog INFOBOX\n  press 1\n"
          "dialog GETNAME\n  set 421 TOP3\n  set 420 TXT\n  press 1\n");
  // done() means that the script was used up: both questions, both name dialogs and the box about
  // the taken name did appear.
  EXPECT_TRUE(kv::ui::script().done()) << transcript();
  EXPECT_NE(transcript().find("ERREUR : Ce fichier existe déjà"), std::string::npos);
  EXPECT_TRUE(has_line("TOP.TXT........Ok (TOP3.TXT)")) << all_lines();
  close_report();
  EXPECT_EQ(kvtest::read_file(c("BACK/TOP.TXT")), "old top");
  EXPECT_EQ(kvtest::read_file(c("BACK/TOP2.TXT")), "taken");
  EXPECT_EQ(kvtest::read_file(c("BACK/TOP3.TXT")), text_bytes(3000, 5));
  EXPECT_EQ(kvtest::read_file(c("BACK/RUNS.BIN")), text_bytes(4000, 6));

  // "All": no later file asks again.
  put("BACK/RUNS.BIN", "old again", 3);
  select("DUP_0000", "KVC");
  // TOP.TXT still holds its old text at this point, so both files collide. One question for
  // RUNS.BIN, answered with 655, must cover TOP.TXT as well, hence the count grows by one and not
  // by two.
  const size_t asked = uprep_count();
  command(9089, "dialog UNPACK2\n  press 1\ndialog UPREP\n  check 655 1\n  press 1\n");
  EXPECT_TRUE(kv::ui::script().done());
  EXPECT_EQ(uprep_count(), asked + 1);
  close_report();
  EXPECT_EQ(kvtest::read_file(c("BACK/TOP.TXT")), text_bytes(3000, 5));
  EXPECT_EQ(kvtest::read_file(c("BACK/RUNS.BIN")), text_bytes(4000, 6));
  // A cancelled question ends the command; the file stays as it was.
  put("BACK/RUNS.BIN", "kept", 3);
  select("DUP_0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\ndialog UPREP\n  press 2\n");
  EXPECT_TRUE(has_line("La fonction a été annulée")) << all_lines();
  close_report();
  EXPECT_EQ(kvtest::read_file(c("BACK/RUNS.BIN")), "kept");
}

TEST_F(Commands, ListingShowsTheTreeAndAsksThePassword) {
  make_tree();
  panes("\\WORK", "\\OUT");
  select("TREE");
  command(9087, pack_answers(476, 511, "lst", "geheim") + "dialog PACKFZ\n  press 1\n" +
                    code_answers("geheim", 2));
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  const auto before = host_tree();
  panes("\\OUT", "\\WORK");
  select("LST_0000", "KVC");
  command(9088, code_answers("falsch", 1));
  EXPECT_EQ(kv::work_state().title, 3708);
  EXPECT_TRUE(has_line("ERREUR : Code non valide")) << all_lines();
  // With the wrong password not even the name of the packed directory may show.
  EXPECT_FALSE(has_line("TREE")) << all_lines();
  close_report();
  select("LST_0000", "KVC");
  // Packed with geheim and opened with GEHEIM: upper and lower case count as the same in a
  // password.
  command(9088, code_answers("GEHEIM", 1));
  EXPECT_FALSE(has_line("ERREUR")) << all_lines();
  EXPECT_TRUE(has_line("2 2 SUB (Dir)")) << all_lines();
  EXPECT_TRUE(has_line("4 2 C.TXT")) << all_lines();
  EXPECT_TRUE(has_line("6 2 B.BIN")) << all_lines();
  EXPECT_TRUE(has_line("4 3 SUB (Dir)")) << all_lines();
  close_report();
  EXPECT_EQ(host_tree(), before);  // listing writes nothing
}

TEST_F(Commands, SelectionOfDirectoriesAndOtherFiles) {
  put("WORK/TOP.TXT", "x", 1);
  put("WORK/RUNS.BIN", "y", 1);
  pack_work_files("abcd");
  put("OUT/ABCD0001.KVC", "not a first part", 1);
  put("OUT/AB0000.KVC", "too short", 1);
  folder("OUT/SUBDIR");
  folder("BACK");
  panes("\\OUT", "\\BACK");
  for (auto [n, e] : {std::pair{"ABCD0000", "KVC"}, {"ABCD0001", "KVC"}, {"AB0000", "KVC"}, {"SUBDIR", ""}})
    select(n, e);
  command(9089, "dialog UNPACK2\n  press 1\n");
  EXPECT_TRUE(has_line("0 0 SUBDIR       (Dir)    Répertoires non admis")) << all_lines();
  EXPECT_TRUE(has_line("0 0 ABCD0001.KVC           Fichier non valide")) << all_lines();
  EXPECT_TRUE(has_line("0 0 AB0000.KVC             Fichier non valide")) << all_lines();
  EXPECT_TRUE(has_line("0 0 ABCD0000.KVC")) << all_lines();
  // Refused entries get their own line and do not turn the run into an error as long as a valid
  // archive is among them.
  EXPECT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  EXPECT_EQ(kvtest::read_file(c("BACK/TOP.TXT")), "x");
  // Only invalid entries: the command ends with 2053.
  select("ABCD0000", "KVC");
  // With the valid first part cleared from the selection nothing usable is left, so the kind of
  // entry that was merely skipped above now ends the command with an error.
  kv::pane_set_selected(kv::source_pane(), kv::pane_find_entry(kv::source_pane(), "ABCD0000", "KVC"), false);
  select("AB0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\n");
  EXPECT_TRUE(has_line("ERREUR : Fichier source non valide")) << all_lines();
  close_report();
}

// One refused start: the dialog answers to play and the text expected in the message line, empty
// where the user cancels.
struct StartCase {
  const char* label;
  std::string answers;
  const char* message;
};

TEST_F(Commands, RefusalsAtTheStart) {
  put("WORK/TOP.TXT", "x", 1);
  // The number of code dialogs is part of the test. A password of three characters is refused
  // after the first entry, before it is asked for again; two of six characters that differ in the
  // last one are refused after the second.
  const std::vector<StartCase> cases = {
      {"empty prefix", pack_answers(476, 511, "", ""),
       "ERREUR : Vous avez oublié de saisir le nom"},
      {"short password", pack_answers(476, 511, "pw", "abc") + "dialog PACKFZ\n  press 1\n" + code_answers("abc", 1),
       "ERREUR : Le mot de passe doit avoir au moins 6 caractères"},
      {"passwords differ",
       pack_answers(476, 511, "pw", "abcdef") + "dialog PACKFZ\n  press 1\n" + code_answers("abcdef", 1) +
           code_answers("abcdeg", 1),
       "ERREUR : Mot de passe différent"},
      {"cancelled", "dialog PACK\n  press 2\n", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    panes("\\WORK", "\\OUT");
    select("TOP", "TXT");
    // Without this the message of the round before could pass for the one expected now, and the
    // cancelled case expects none.
    screen.message_line("");
    kv::ui::script().clear();
    command(9087, k.answers);
    EXPECT_TRUE(kv::ui::script().done()) << transcript();
    EXPECT_EQ(message(), k.message);
    EXPECT_FALSE(kv::work_window_open());
    EXPECT_TRUE(fotest::fs::is_empty(c("OUT")));
  }
  // A prefix with "." or "*" is refused by the dialog itself: the field is emptied.
  panes("\\WORK", "\\OUT");
  select("TOP", "TXT");
  // The first OK leaves the dialog open, so the second PACK block answers the same dialog again
  // with a valid prefix.
  command(9087, "dialog PACK\n  set 475 a.b\n  press 1\ndialog PACK\n  set 475 ok\n  press 1\ndialog PACKFZ\n  press 1\n");
  EXPECT_NE(transcript().find("STILL"), std::string::npos);
  close_report();
  EXPECT_TRUE(fotest::fs::exists(c("OUT/OK__0000.KVC")));
  // Nothing selected, cursor on a directory.
  folder("WORK/D");
  panes("\\WORK", "\\OUT");
  kv::Pane& p = kv::source_pane();
  p.top = 0;
  // cursor_row counts from the top line shown, so it equals the entry's index once top is 0.
  p.cursor_row = kv::pane_find_entry(p, "D", "");
  command(9087, "");
  EXPECT_EQ(message(), "ERREUR : Accès direct réservé aux fichiers");
}

TEST_F(Commands, AnArchiveNeverPacksItself) {
  // A.TXT fills more than the writer's buffer: the first part is made while it is packed.
  put("WORK/A.TXT", random_bytes(20000, 9), 1);
  // The older SELF0000.KVC is a selected source and also bears the name of the new series' first
  // part, so by its turn the selected name means the archive being written.
  put("WORK/SELF0000.KVC", "an older series", 1);
  panes("\\WORK", "\\WORK");
  select("A", "TXT");
  select("SELF0000", "KVC");
  command(9087, pack_answers(476, 511, "self", "") + "dialog PACKFZ\n  press 1\n");
  EXPECT_TRUE(has_line("ERREUR : Fichier source non valide")) << all_lines();
  EXPECT_TRUE(has_line("Attention  : Si des fichiers KVC viennent d'être écrits sur le disque")) << all_lines();
  EXPECT_TRUE(has_line("devient inutilisable. Il faut donc la supprimer également.")) << all_lines();
  // The new part stands in the Source pane (its own directory) without size and date.
  int i = kv::pane_find_entry(kv::source_pane(), "SELF0000", "KVC");
  ASSERT_GE(i, 0);
  EXPECT_EQ(uint32_t{kv::source_pane().entries[size_t(i)].size}, kv::kPlaceholderSize);
  EXPECT_TRUE(kv::source_pane().entries[size_t(i)].flags & kv::kFlagSelected);
  close_report();
}

TEST_F(Commands, AFileOfFourGigabytesIsRefusedBeforeAnythingOfItIsPacked) {
  put("WORK/A.TXT", text_bytes(1000, 1), 1);
  // Five GiB is beyond what a record can hold: its size field has 32 bits, and 4 GiB is one more
  // than the largest value, 4294967295.
  KV_MAKE_SPARSE_OR_SKIP(c("WORK/HUGE.BIN"), kvtest::kFiveGiB, kvtest::big_file_pieces(kvtest::kFiveGiB));
  panes("\\WORK", "\\OUT");
  select("A", "TXT");
  select("HUGE", "BIN");
  command(9087, pack_answers(476, 511, "big", "") + "dialog PACKFZ\n  press 1\n");
  EXPECT_TRUE(has_line("ERREUR : Un fichier de 4 Go ou plus ne peut pas entrer dans une archive")) << all_lines();
  EXPECT_FALSE(has_line("HUGE.BIN réduit")) << all_lines();
  close_report();
  // The run stopped there: no part of the archive stays.
  for (const auto& f : fotest::fs::directory_iterator(c("OUT")))
    ADD_FAILURE() << "left in OUT: " << f.path();
  // The cursor entry alone is refused the same way.
  kv::Pane& p = kv::source_pane();
  // With nothing selected the command falls back on the entry under the cursor.
  for (int i = 0; i < p.count; ++i) kv::pane_set_selected(p, i, false);
  p.top = 0;
  p.cursor_row = kv::pane_find_entry(p, "HUGE", "BIN");
  command(9087, pack_answers(476, 512, "one", "") + "dialog PACKFZ\n  press 1\n");
  EXPECT_TRUE(has_line("ERREUR : Un fichier de 4 Go ou plus ne peut pas entrer dans une archive")) << all_lines();
  close_report();
}

TEST_F(Commands, SingleEntryPacksTheCursorFileOnly) {
  put("WORK/ONE.TXT", text_bytes(1000, 3), 1);
  put("WORK/TWO.TXT", "two", 1);
  folder("BACK");
  panes("\\WORK", "\\OUT");
  kv::Pane& p = kv::source_pane();
  p.top = 0;
  p.cursor_row = kv::pane_find_entry(p, "ONE", "TXT");
  command(9087, pack_answers(476, 512, "one", "") + "dialog PACKFZ\n  press 1\n");
  EXPECT_FALSE(has_line("fichier(s) sélectionné(s)")) << all_lines();
  EXPECT_FALSE(has_line("Fichiers valides")) << all_lines();
  EXPECT_TRUE(has_line("0 2 ONE.TXT réduit d'environ")) << all_lines();
  close_report();
  // Unpacked for the cursor entry: no archive name line, straight to the records.
  panes("\\OUT", "\\BACK");
  kv::Pane& o = kv::source_pane();
  o.top = 0;
  o.cursor_row = kv::pane_find_entry(o, "ONE_0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\n");
  EXPECT_FALSE(has_line("ONE_0000.KVC")) << all_lines();
  close_report();
  EXPECT_EQ(kvtest::read_file(c("BACK/ONE.TXT")), text_bytes(1000, 3));
  EXPECT_FALSE(fotest::fs::exists(c("BACK/TWO.TXT")));
}

}  // namespace

namespace {

TEST_F(Commands, CancelDuringPackingAndUnpacking) {
  // Large enough that the engine is still on this file when the script's cancel, menu 9027, comes
  // in.
  put("WORK/LONG.TXT", text_bytes(400000, 12), 1);
  put("WORK/NEXT.TXT", "next", 1);
  panes("\\WORK", "\\OUT");
  select("LONG", "TXT");
  select("NEXT", "TXT");
  // "Annuler" of the report window while the engine works on the first file.
  command(9087, pack_answers(476, 512, "esc", "") + "dialog PACKFZ\n  press 1\nmenu 9027\n");
  EXPECT_TRUE(has_line("La fonction a été annulée")) << all_lines();
  EXPECT_FALSE(has_line("NEXT.TXT")) << all_lines();
  EXPECT_TRUE(has_line("Cliquez sur 'Annuler'")) << all_lines();
  EXPECT_TRUE(kv::work_window_open());  // waits for the user to close it
  close_report();

  command(9087, pack_answers(476, 511, "ok", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  folder("BACK");
  panes("\\OUT", "\\BACK");
  select("OK__0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\nmenu 9027\n");
  EXPECT_TRUE(has_line("La fonction a été annulée")) << all_lines();
  // Cancelling in the middle of a file removes the partly written output, and the file after it is
  // not begun.
  EXPECT_TRUE(has_line("0 2 LONG.TXT.......Le fichier a été supprimé à nouveau")) << all_lines();
  close_report();
  EXPECT_FALSE(fotest::fs::exists(c("BACK/LONG.TXT")));
  EXPECT_FALSE(fotest::fs::exists(c("BACK/NEXT.TXT")));

  // Strong coding: the code of the files ahead is being expanded meanwhile.
  panes("\\WORK", "\\OUT");
  select("LONG", "TXT");
  select("NEXT", "TXT");
  // Answering 512 where the run above had 511 gives the strong coding. Its cancellation is
  // reported as a failed write and not as a removed file, but likewise leaves neither file in
  // BACK.
  command(9087, pack_answers(476, 512, "st", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  panes("\\OUT", "\\BACK");
  select("ST__0000", "KVC");
  command(9089, "dialog UNPACK2\n  press 1\nmenu 9027\n");
  EXPECT_TRUE(has_line("La fonction a été annulée")) << all_lines();
  EXPECT_TRUE(has_line("0 2 LONG.TXT.......impossible d'écrire")) << all_lines();
  EXPECT_FALSE(has_line("NEXT.TXT")) << all_lines();
  close_report();
  EXPECT_FALSE(fotest::fs::exists(c("BACK/LONG.TXT")));
  EXPECT_FALSE(fotest::fs::exists(c("BACK/NEXT.TXT")));
}

}  // namespace

namespace {

TEST_F(Commands, AnArchiveNeverOverwritesItself) {
  // A file that carries the name of the series' first part, packed from elsewhere.
  put("WORK/SER_0000.KVC", "not the archive", 1);
  put("WORK/OTHER.TXT", "other", 1);
  panes("\\WORK", "\\OUT");
  // The record of this file bears the archive's own name, so unpacking into OUT would write over
  // the very file being read.
  select("SER_0000", "KVC");
  select("OTHER", "TXT");
  command(9087, pack_answers(476, 511, "ser", "") + "dialog PACKFZ\n  press 1\n");
  ASSERT_FALSE(has_line("ERREUR")) << all_lines();
  close_report();
  const std::string archive = kvtest::read_file(c("OUT/SER_0000.KVC"));
  // Unpacked into its own directory with "overwrite without asking".
  panes("\\OUT", "\\OUT");
  select("SER_0000", "KVC");
  // Option 647 suppresses the overwrite question, so the refusal has to come from the command
  // itself.
  command(9089, "dialog UNPACK2\n  check 647 1\n  press 1\n");
  EXPECT_TRUE(has_line("0 2 SER_0000.KVC...impossible d'écrire")) << all_lines();
  EXPECT_TRUE(has_line("ERREUR : Fichier source non valide")) << all_lines();
  close_report();
  // Compared byte for byte, because an archive truncated on opening for output would still exist.
  EXPECT_EQ(kvtest::read_file(c("OUT/SER_0000.KVC")), archive);
}

}  // namespace
