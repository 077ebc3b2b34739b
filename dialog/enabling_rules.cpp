#include "dialog/enabling_rules.h"

namespace tolvane {

EnablingStates ComputeEnabling(const EnablingInputs& in) {
  EnablingStates s;
  s.stellar = !in.lunar && !in.correctOnly;
  s.correctOnly = !in.lunar;
  s.diameter = !in.lunar && !in.autoNon && !in.correctOnly;
  // --sn is sent only without Correct PSF, lunar mode or not: a box that lunar
  // mode disables still counts, so the edit shows inactive whenever it is checked.
  s.nonSharpen = !in.correctOnly;
  s.iterations = in.nxtLatest;
  s.scaleFreq = in.freqSep && in.nxtLatest;
  s.strength = (!in.freqSep && !in.lumCro) || !in.nxtLatest;
  s.highLow = in.freqSep && !in.lumCro && in.nxtLatest;
  s.lumCroFreq = in.freqSep && in.lumCro && in.nxtLatest;
  s.lumCro = !in.freqSep && in.lumCro && in.nxtLatest;
  return s;
}

}  // namespace tolvane
