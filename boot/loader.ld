/* The memory map. All of it lies in kseg0 and must be RAM.
 *
 *   kernel_begin  +------------------------+  the boot firmware loads the image here and enters
 *                 | kernel load area       |  it; later the kernel is decoded over that copy
 *                 :                        :
 *   image_begin   +------------------------+  -+
 *                 | startup, code, strings |   |
 *   stream_begin  +------------------------+   |  the image: loader.bin
 *                 | carried stream         |   |
 *   image_limit   +------------------------+  -+
 *                 | alignment gap          |  up to the next cache line
 *   bss_begin     +------------------------+
 *                 | zeroed block           |  eight words
 *   bss_limit     +------------------------+
 *                 | stack                  |  grows down
 *   stack_top     +------------------------+  = decoder_workspace
 *                 | decoder workspace      |  as long as the stream's properties byte demands
 *                 :                        :
 */

#include "processor.h"

/* The Makefile reads the first two from here: keep them plain numbers. */
kernel_begin = 0x80060000;
image_begin = 0x81800000;
stack_size = 8K;

ENTRY(startup)

SECTIONS
{
    .text image_begin : {
        *(.text.startup_entry)
        *(.text .text.*)
    }

    /* The formatter's strings, then the messages; each, and the stream, on a word boundary. */
    .rodata : SUBALIGN(4) {
        *formatter.o(.rodata .rodata.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    }

    /* Last in the image: its length is recorded nowhere but in these two addresses. */
    .stream : {
        stream_begin = .;
        *(.stream)
        image_limit = .;
    }

    /* The zeroed block. The compiler gives each variable a section that bears its name. */
    .bss ALIGN(cache_line_size) (NOLOAD) : {
        bss_begin = .;
        *(.bss.stream_remaining)
        *(.bss.stream_cursor)
        *(.bss.decoder_state)
        *(.bss.kernel_size)
        *(.bss.kernel_load_address)
        bss_limit = .;
    }

    stack_top = bss_limit + stack_size;
    decoder_workspace = stack_top;

    /* For the debugger; not part of the image. */
    .debug_abbrev   0 : { *(.debug_abbrev) }
    .debug_aranges  0 : { *(.debug_aranges) }
    .debug_frame    0 : { *(.debug_frame) }
    .debug_info     0 : { *(.debug_info) }
    .debug_line     0 : { *(.debug_line) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .debug_str      0 : { *(.debug_str) }

    /* The toolchain's notes to an operating system. */
    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .mdebug.* .gnu.attributes .comment .note.*) }

    /* Must stay empty. On any other section that is not named here, ld itself fails. */
    .writable : { INPUT_SECTION_FLAGS(SHF_WRITE) *(*) }
}

ASSERT(startup == image_begin,
       "startup is not the image's first byte: place it first in .text")
ASSERT(image_begin % 4 == 0,
       "the start-up copies words: put image_begin on a 4-byte boundary")
ASSERT(bss_begin % cache_line_size == 0,
       "the start-up would miss the copy's last cache line: align bss_begin to a line")
ASSERT(bss_limit - bss_begin == 8 * 4,
       "the zeroed block is not eight words: match the list in .bss to the variables")
ASSERT(stack_top % 8 == 0,
       "o32 needs an aligned stack: make stack_size a multiple of 8")
ASSERT(image_limit - stream_begin >= 13,
       "the stream is shorter than its 13-byte header: carry a whole LZMA stream")
ASSERT(kernel_begin + (bss_begin - image_begin) <= image_begin,
       "the image is so large that its loaded copy would reach image_begin: use a smaller kernel")
ASSERT(SIZEOF(.writable) == 0,
       "writable data outside the zeroed block: make it constant or local (see loader.map)")
