/* The demo kernel as a raw binary. Like Linux it opens with 1024 zero bytes, which run as nops
 * into its code. The Makefile gives the address. */
ENTRY(demo_main)
SECTIONS
{
    .text : { . += 1024; *(.text.demo_main) *(.text .text.* .rodata .rodata.*) }
    /DISCARD/ : { *(*) }
}
