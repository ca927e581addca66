// The data block codec: everything the CAD side needs to write the blocks the
// 3D side reads, and to read the ones it answers with. Link the static
// library QxVantAppAsynchCMDManager::codec (C++17); it needs nothing but the
// standard library and the OS. Texts are multibyte bytes in the code page
// (GBK, 936, by default), not UTF-8.
//
//   code_page.h        the code page of the texts (936 unless set)
//   data_block_file.h  the stream: bool, int32, double, raw bytes, strings
//   data_block_ext.h   text lists, DataBinExtention trees, entity records
//   insect_info.h      the collision record between two pipes
//   pipe_blocks.h      the pipe label, path, camera and extents blocks
//   pipe_key.h         the pipe key of an entity name
//
// Building an add-pipes request for the 3D side: one entity whose children
// are the pipes, encoded into the payload's first block, addressed to the
// add-entity listener inside a custom-data request envelope.
//
//   #include "qxvant/codec/codec.h"
//   #include "qxvant/message_ids.h"
//
//   using namespace QxVantAppAsynchCMDManager;
//   Qx3DViewAPI::EntityInfo pipes;
//   Qx3DViewAPI::EntityInfo pipe;
//   pipe.name = "A_B_7";                        // stored under the pipe key 7
//   pipes.children.push_back(pipe);
//
//   datablock::CDataBlockExt stream;
//   stream.WriteEntity(pipes);
//   Qx3DViewAPI::DataBinExtention payload;
//   payload.blocks.push_back(stream.TakeBytes());
//
//   Qx3DViewAPI::DataBinExtention addressed;
//   addressed.id = ID_PIPE_ADD_ENTITY;
//   addressed.children.push_back(payload);
//   Qx3DViewAPI::DataBinExtention request;
//   request.id = ID_REQ_CUSTOM_DATA;
//   request.caption = request.type = "AppCustomDataCommunication";
//   request.number = 100;
//   request.children.push_back(addressed);
//   // The request, and an empty answer envelope beside it, go to the 3D view.
#ifndef QXVANT_CODEC_CODEC_H_
#define QXVANT_CODEC_CODEC_H_

#include "qxvant/codec/code_page.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/data_block_file.h"
#include "qxvant/codec/insect_info.h"
#include "qxvant/codec/pipe_blocks.h"
#include "qxvant/codec/pipe_key.h"

#endif  // QXVANT_CODEC_CODEC_H_
