// OpenJPEG's entry points that the JPEG 2000 reader and writer call, opened on the first call:
// the program does not map libopenjp2 at start-up.
#include <openjpeg.h>

#include "platform/libraryonfirstuse.h"

// Binds the library's name in one place, so that the entries below cannot name different
// libraries. params and args each stand in parentheses of their own: the commas inside them then
// stay within one macro argument, as with the three parameters of opj_decode. args repeats the
// names of params in the same order. Two names swapped there could pass the compiler where the
// types convert to each other, such as the size and the flag of opj_stream_create.
#define OPJ_CALL(ret, name, params, args) GLINT_ON_FIRST_USE(GLINT_OPENJPEG_SONAME, ret, name, params, args)

// Each entry repeats the return and parameter types of the function's declaration in openjpeg.h.
// They have to agree with it, because a symbol looked up by name at run time carries no types to
// compare: a wrong type would show only as a bad call. The create entries for codec, image and
// stream have their destroy entries in the list as well, and opj_read_header also hands out an
// image, through its last parameter, that opj_image_destroy releases.
OPJ_CALL(opj_codec_t*, opj_create_compress, (OPJ_CODEC_FORMAT format), (format))
OPJ_CALL(opj_codec_t*, opj_create_decompress, (OPJ_CODEC_FORMAT format), (format))
OPJ_CALL(void, opj_destroy_codec, (opj_codec_t * codec), (codec))
OPJ_CALL(OPJ_BOOL, opj_set_error_handler, (opj_codec_t * codec, opj_msg_callback callback, void* user), (codec, callback, user))
OPJ_CALL(OPJ_BOOL, opj_set_info_handler, (opj_codec_t * codec, opj_msg_callback callback, void* user), (codec, callback, user))
OPJ_CALL(OPJ_BOOL, opj_set_warning_handler, (opj_codec_t * codec, opj_msg_callback callback, void* user), (codec, callback, user))
OPJ_CALL(void, opj_set_default_decoder_parameters, (opj_dparameters_t * parameters), (parameters))
OPJ_CALL(void, opj_set_default_encoder_parameters, (opj_cparameters_t * parameters), (parameters))
OPJ_CALL(OPJ_BOOL, opj_setup_decoder, (opj_codec_t * codec, opj_dparameters_t* parameters), (codec, parameters))
OPJ_CALL(OPJ_BOOL, opj_setup_encoder, (opj_codec_t * codec, opj_cparameters_t* parameters, opj_image_t* image),
         (codec, parameters, image))
OPJ_CALL(OPJ_BOOL, opj_read_header, (opj_stream_t * stream, opj_codec_t* codec, opj_image_t** image), (stream, codec, image))
OPJ_CALL(OPJ_BOOL, opj_set_decoded_components,
         (opj_codec_t * codec, OPJ_UINT32 count, const OPJ_UINT32* indices, OPJ_BOOL colourTransforms),
         (codec, count, indices, colourTransforms))
OPJ_CALL(OPJ_BOOL, opj_decode, (opj_codec_t * codec, opj_stream_t* stream, opj_image_t* image), (codec, stream, image))
OPJ_CALL(OPJ_BOOL, opj_end_decompress, (opj_codec_t * codec, opj_stream_t* stream), (codec, stream))
OPJ_CALL(OPJ_BOOL, opj_start_compress, (opj_codec_t * codec, opj_image_t* image, opj_stream_t* stream), (codec, image, stream))
OPJ_CALL(OPJ_BOOL, opj_encode, (opj_codec_t * codec, opj_stream_t* stream), (codec, stream))
OPJ_CALL(OPJ_BOOL, opj_end_compress, (opj_codec_t * codec, opj_stream_t* stream), (codec, stream))
OPJ_CALL(opj_image_t*, opj_image_create, (OPJ_UINT32 count, opj_image_cmptparm_t* parameters, OPJ_COLOR_SPACE space),
         (count, parameters, space))
OPJ_CALL(void, opj_image_destroy, (opj_image_t * image), (image))
OPJ_CALL(opj_stream_t*, opj_stream_create, (OPJ_SIZE_T bufferSize, OPJ_BOOL input), (bufferSize, input))
OPJ_CALL(void, opj_stream_destroy, (opj_stream_t * stream), (stream))
OPJ_CALL(void, opj_stream_set_read_function, (opj_stream_t * stream, opj_stream_read_fn function), (stream, function))
OPJ_CALL(void, opj_stream_set_write_function, (opj_stream_t * stream, opj_stream_write_fn function), (stream, function))
OPJ_CALL(void, opj_stream_set_seek_function, (opj_stream_t * stream, opj_stream_seek_fn function), (stream, function))
OPJ_CALL(void, opj_stream_set_skip_function, (opj_stream_t * stream, opj_stream_skip_fn function), (stream, function))
OPJ_CALL(void, opj_stream_set_user_data, (opj_stream_t * stream, void* data, opj_stream_free_user_data_fn release),
         (stream, data, release))
OPJ_CALL(void, opj_stream_set_user_data_length, (opj_stream_t * stream, OPJ_UINT64 length), (stream, length))
