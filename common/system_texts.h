// The system's own texts, GBK (code page 936) bytes, each beside its readable
// form. Every GBK text of the module and the reference host comes from here;
// a test converts each readable form with iconv and compares the bytes.
#ifndef QXVANT_COMMON_SYSTEM_TEXTS_H_
#define QXVANT_COMMON_SYSTEM_TEXTS_H_

#include "qxvant/error_texts.h"

namespace texts {

// clang-format off
// The error texts are public (qxvant/error_texts.h).
inline constexpr const auto& kUnhandledPrefix = QxVantAppAsynchCMDManager::kUnhandledCaptionPrefix;
inline constexpr const auto& kPoolFull = QxVantAppAsynchCMDManager::kSendPoolFullText;
inline constexpr const auto& kTransportFailed = QxVantAppAsynchCMDManager::kTransportFailedText;
inline constexpr char kGravityPipe[] = "\xD6\xD8\xC1\xA6\xB9\xDC";                    // 重力管
inline constexpr char kOrdinaryPipe[] = "\xC6\xD5\xCD\xA8\xB9\xDC";                   // 普通管
inline constexpr char kPressurePipe[] = "\xD1\xB9\xC1\xA6\xB9\xDC";                   // 压力管
inline constexpr char kScenePipeNode[] = "\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF";          // 场景.管线
inline constexpr char kPipe[] = "\xB9\xDC\xCF\xDF";                                   // 管线
inline constexpr char kPipeExtensionData[] = "\xB9\xDC\xCF\xDF\xC0\xA9\xD5\xB9\xCA\xFD\xBE\xDD\xBC\xAF\xBA\xCF";  // 管线扩展数据集合
inline constexpr char kPipeHandle[] = "\xB9\xDC\xCF\xDF\xBE\xE4\xB1\xFA";              // 管线句柄
inline constexpr char kPipePath[] = "\xB9\xDC\xC2\xB7\xBE\xB6";                       // 管路径
inline constexpr char kCustomPipeInfoCaption[] = "\xD7\xD4\xB6\xA8\xD2\xE5\xB9\xDC\xCF\xDF\xC4\xA3\xD0\xCD\xD0\xC5\xCF\xA2";  // 自定义管线模型信息
inline constexpr char kCollisionCaption[] = "\xC5\xF6\xD7\xB2\xD0\xC5\xCF\xA2";        // 碰撞信息
inline constexpr char kFontFace[] = "\xCB\xCE\xCC\xE5";                               // 宋体
// clang-format on

// Plain ASCII texts of the channel and the records.
inline constexpr char kCadEnvelopeText[] = "AppCustomDataCommunication";
inline constexpr char kSenderName[] = "QxVantAppAsynchCMDManager";
inline constexpr char kCustomPipeInfoType[] = "CustomPipeInfo";
inline constexpr char kInsectInfoType[] = "InsectInfo";
inline constexpr char kPipeInsectionType[] = "PipeInsection";
inline constexpr char kCustomPrefix[] = "Custom";
inline constexpr char kSettingsFileName[] = "QxVantAppPipe3DLabel.dll.ini";

// Readable forms, for the conversion test: {bytes, UTF-8}.
struct TextPair {
  const char* gbk;
  const char* utf8;
};
inline constexpr TextPair kAllTexts[] = {
    {kUnhandledPrefix, QxVantAppAsynchCMDManager::kUnhandledCaptionPrefixUtf8},
    {kPoolFull, QxVantAppAsynchCMDManager::kSendPoolFullTextUtf8},
    {kTransportFailed, QxVantAppAsynchCMDManager::kTransportFailedTextUtf8},
    {kGravityPipe, "重力管"},
    {kOrdinaryPipe, "普通管"},
    {kPressurePipe, "压力管"},
    {kScenePipeNode, "场景.管线"},
    {kPipe, "管线"},
    {kPipeExtensionData, "管线扩展数据集合"},
    {kPipeHandle, "管线句柄"},
    {kPipePath, "管路径"},
    {kCustomPipeInfoCaption, "自定义管线模型信息"},
    {kCollisionCaption, "碰撞信息"},
    {kFontFace, "宋体"},
};

}  // namespace texts

#endif  // QXVANT_COMMON_SYSTEM_TEXTS_H_
