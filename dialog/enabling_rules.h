// Which parameters the chosen options use: the dialog shows the others inactive.
#pragma once

namespace tolvane {

struct EnablingInputs {
  bool lunar, correctOnly, autoNon, freqSep, lumCro, nxtLatest;
};

struct EnablingStates {
  bool stellar;       // EdSteSharpen, EdSteHalos, TBSteSharpen, TbSteHalos, CBAutoNon
  bool correctOnly;   // CBCorrectOnly, LabCorrectOnly
  bool diameter;      // TBNonDiam, EdNonDiam
  bool nonSharpen;    // TBNonSharpen, EdNonSharpen
  bool iterations;    // EdIter
  bool scaleFreq;     // EdScaleFreq
  bool strength;      // EdStre
  bool highLow;       // EdH, EdL
  bool lumCroFreq;    // EdLumH, EdLumL, EdCroH, EdCroL
  bool lumCro;        // EdLum, EdCro
};

EnablingStates ComputeEnabling(const EnablingInputs& in);

}  // namespace tolvane
