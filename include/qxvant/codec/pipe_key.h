// The pipe key: the third '_'-field of the last '.'-component of an entity
// name (after cutting a ".BlockEntity.<n>" suffix). Character-aware: a '_' or
// '.' that is the trail byte of a GBK character separates nothing.
#ifndef QXVANT_CODEC_PIPE_KEY_H_
#define QXVANT_CODEC_PIPE_KEY_H_

#include <string>

namespace QxVantAppAsynchCMDManager {

// True and the key; false (key unchanged) when the name holds none.
bool GetPipeKey(const std::string& name, std::string& key);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_CODEC_PIPE_KEY_H_
