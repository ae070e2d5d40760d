// d2d::text_analysis: the analysis of one text block with DirectWrite over the shared run list
// (layout/text/run_analysis.h): line-break opportunities, bidi levels and scripts from the text
// analyzer, fonts with fallback for characters the run's font lacks, and shaping.
#pragma once

#include "backends/direct2d/application.h"
#include "layout/text/run_analysis.h"
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "sys/dwrite/dwrite.h"

namespace d2d {

using run_style = html::tflow::analysis_style;
using text_run = html::tflow::work_run;
using shaped_text = html::tflow::shaped_text;
using html::tflow::max_shaped_run;
using html::tflow::analysis_script_mask;
using html::tflow::analysis_no_visual;
using html::tflow::analysis_bidi_shift;
using html::tflow::analysis_bidi_mask;
using html::tflow::analysis_digit_substitution;
using html::tflow::analysis_sideways;

// Acts as both ends of the DirectWrite analysis: the analyzer reads the text from this object and
// writes its findings back into it. The findings land in the inherited run list, and breaks in a
// per-character array, so one object serves one analysis at a time.
class text_analysis : public html::tflow::run_analysis,
                      public IDWriteTextAnalysisSource,
                      public IDWriteTextAnalysisSink {
 public:
  explicit text_analysis(application& app);

  // Replaces everything in out. The characters are moved there even on failure, so the object no
  // longer holds its text afterwards.
  bool analyze(shaped_text& out) override;

  // IUnknown (the count is the resource's).
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override;
  ULONG WINAPI AddRef() override { return ULONG(add_ref()); }
  ULONG WINAPI Release() override { return ULONG(release()); }
  // IDWriteTextAnalysisSource
  HRESULT WINAPI GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) override;
  HRESULT WINAPI GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) override;
  DWRITE_READING_DIRECTION WINAPI GetParagraphReadingDirection() override;
  HRESULT WINAPI GetLocaleName(UINT32 position, UINT32* length, const WCHAR** name) override;
  HRESULT WINAPI GetNumberSubstitution(UINT32 position, UINT32* length, IDWriteNumberSubstitution** s) override;
  // IDWriteTextAnalysisSink
  HRESULT WINAPI SetScriptAnalysis(UINT32 position, UINT32 length, const DWRITE_SCRIPT_ANALYSIS* a) override;
  HRESULT WINAPI SetLineBreakpoints(UINT32 position, UINT32 length, const DWRITE_LINE_BREAKPOINT* b) override;
  // Only the resolved level is stored.
  HRESULT WINAPI SetBidiLevel(UINT32 position, UINT32 length, uint8_t explicit_level, uint8_t level) override;
  HRESULT WINAPI SetNumberSubstitution(UINT32 position, UINT32 length, IDWriteNumberSubstitution* s) override;

 private:
  // Calls set on each run inside the range after cutting runs at its ends; fails if no run can be
  // made to start at position.
  template <typename F>
  HRESULT each_piece(UINT32 position, UINT32 length, const F& set);
  // May add runs after run_index, so a caller looping over runs has to go backwards.
  void assign_fonts(int run_index);
  // Needs out.runs filled and the text still held by this object.
  void shape(shaped_text& out, IDWriteTextAnalyzer* analyzer);

  // Not owned: the application must outlive the analysis.
  application& app_;
};

}  // namespace d2d
