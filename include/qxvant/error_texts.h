// The texts the plug-in reports, as their bytes in the system's code page
// (GBK, 936) beside their readable UTF-8 forms. Compare what a send or an
// answer reports with the GBK constant:
//
//   std::string error;
//   if (!listener.SendCustomData(data, error) && error == QxVantAppAsynchCMDManager::kSendPoolFullText) {
//     // the CAD side has not fetched the queued records for a while
//   }
#ifndef QXVANT_ERROR_TEXTS_H_
#define QXVANT_ERROR_TEXTS_H_

namespace QxVantAppAsynchCMDManager {

// clang-format off
// SendCustomData: the send pool already holds its maximum of records.
inline constexpr char kSendPoolFullText[] = "\xB3\xAC\xB3\xF6\xD7\xEE\xB4\xF3\xCF\xFB\xCF\xA2\xCA\xFD\xC1\xBF\xCF\xDE\xD6\xC6!";
inline constexpr char kSendPoolFullTextUtf8[] = "超出最大消息数量限制!";
// The CAD side's transport: the exchange did not reach the 3D view.
inline constexpr char kTransportFailedText[] = "\xCF\xFB\xCF\xA2\xB4\xAB\xCA\xE4\xD2\xEC\xB3\xA3!";
inline constexpr char kTransportFailedTextUtf8[] = "消息传输异常!";
// The caption of an ID_REPLY_UNHANDLED answer starts with this, then the
// request payload's caption and ">".
inline constexpr char kUnhandledCaptionPrefix[] = "Vant\xCE\xDE\xB4\xA6\xC0\xED<";
inline constexpr char kUnhandledCaptionPrefixUtf8[] = "Vant无处理<";
// clang-format on

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_ERROR_TEXTS_H_
