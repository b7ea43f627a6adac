#pragma once
// What the three tools do differently in the shared library. Each tool makes
// its own profile and its run state carries it; the shared code reads these
// fields and never asks which tool called it.
#include <span>

namespace vorn {

// How the run ends on an input error: at once, or through the fatal stop's
// "Press ENTER to continue..." wait.
enum class StopForm { at_once, enter_wait };

// The colour table the exports name: KELPAN's grey ramp (bw256.clr) or the
// DRG sheets' colours (drg.clr).
enum class ColorTable { grey_ramp, drg };

// A per-sheet temporary: prefix, sheet number, suffix ("t$" 3 ".vrn").
struct SheetFileName {
  const char* prefix;
  const char* suffix;
};

// Header edits and alignment of sheets 2 to n to the first: each sheet
// aligned then given offsite 255 ("head,"), or every sheet's header edited
// ("HEAD") before the alignments.
enum class AlignOrder { align_then_edit, edit_all_then_align };

// Every tool lists every field.
struct ToolProfile {
  // The fatal stop's "Press ENTER to continue..." ends its line.
  bool enter_prompt_ends_line;
  // A boundary named without extension that exists under none of them.
  StopForm missing_boundary_stop;
  // vorn.exe not found: the block with "Looked for it at:" and "Hint:".
  bool missing_host_hints;
  StopForm missing_host_stop;

  // Clean-up: the files of each sheet, then the fixed temporaries.
  std::span<const SheetFileName> sheet_files;
  std::span<const char* const> fixed_temporaries;
  // The result is always the TIFF export; the VORN raster is a temporary.
  bool result_always_tiff;

  // A DXF boundary's converted DGT stays beside it (else it is deleted).
  bool keeps_converted_dgt;
  // The clip's boundary raster was made in the first script (rasterize_boundary).
  bool boundary_raster_made_first;
  // From this output height in cells a shape boundary is clipped through its
  // DGT instead (the host cannot rasterise the polygon that high).
  double shape_clip_height_limit;

  ColorTable color_table;
  // "Creating color file=<path>" when the table is written.
  bool announces_color_file;
  // The export's "Color file:" line gives the table's whole path (else its name).
  bool export_color_by_path;

  // Sheet windows in whole metres (else one decimal).
  bool whole_metre_windows;
  const char* window_description;
  AlignOrder align_order;
};

}  // namespace vorn
