// The image's entry: takes the processor from the boot firmware, moves the image to its link
// address and jumps to boot_main.
//
// It runs wherever it was loaded: at image_begin, or at any word address in kseg0 or kseg1 where
// it shares no memory with its place there. So it has no stack, and every branch before the last
// jump is relative. It writes only t0 to t3, at, ra and sp; a0 to a3 belong to the kernel.

#include "processor.h"

        .set    noreorder
        .set    noat
        .section .text.startup_entry, "ax"
        .globl  startup
        .type   startup, @function
startup:
        // Disarm the watch point and withdraw the software interrupts.
        mtc0    $zero, cp0_watch_lo
        mtc0    $zero, cp0_watch_hi
        mtc0    $zero, cp0_cause

        // Kernel mode, interrupts off, no exception or error level.
        mfc0    $t0, cp0_status
        li      $t1, status_cu0
        or      $t0, $t0, $t1
        li      $t1, ~status_ksu_erl_exl_ie
        and     $t0, $t0, $t1
        mtc0    $t0, cp0_status
        ehb

        // Make kseg0 cacheable, write-back. The next ehb is this write's barrier too.
        mfc0    $t0, cp0_config
        li      $t1, ~config_k0
        and     $t0, $t0, $t1
        ori     $t0, $t0, config_k0_write_back
        mtc0    $t0, cp0_config
        nop

        // Restart the timer; writing Compare also withdraws its interrupt.
        mtc0    $zero, cp0_count
        mtc0    $zero, cp0_compare
        ehb

        // t0 = the relocation offset: where .Lhere runs, less where it is linked.
        la      $t0, .Lhere
        bal     .Lhere
         nop                                    // delay slot
.Lhere: subu    $t0, $ra, $t0
        beqz    $t0, .Lin_place
         nop                                    // delay slot

        // Copy the image and the alignment gap, so that the copy ends with a whole cache line.
        la      $t1, image_begin
        la      $t2, bss_begin
        addu    $t0, $t0, $t1
1:      lw      $t3, 0($t0)
        sw      $t3, 0($t1)
        addiu   $t1, $t1, 4
        slt     $at, $t1, $t2
        bnez    $at, 1b
         addiu  $t0, $t0, 4                     // delay slot

        // Instruction fetch does not see the data cache: push each line of the copy out to memory,
        // and drop whatever the instruction cache holds for it.
        la      $t0, image_begin
        la      $t1, bss_begin
        li      $t2, -cache_line_size
        and     $t0, $t0, $t2
        and     $t1, $t1, $t2
        li      $t2, cache_line_size
        b       2f
         nop                                    // delay slot
1:      cache   Hit_Writeback_Inv_D, 0($t0)
        cache   Hit_Invalidate_I, 0($t0)
        addu    $t0, $t0, $t2
2:      bne     $t0, $t1, 1b
         nop                                    // delay slot
        sync

.Lin_place:
        // Clear the zeroed block.
        la      $t0, bss_begin
        la      $t1, bss_limit
        b       2f
         nop                                    // delay slot
1:      sw      $zero, 0($t0)
        addiu   $t0, $t0, 4
2:      bne     $t0, $t1, 1b
         nop                                    // delay slot

        // Set the stack, and jump through a register: a branch would stay in the loaded copy.
        la      $sp, stack_top
        addiu   $sp, $sp, -argument_home_size
        la      $t0, boot_main
        jr      $t0
         nop                                    // delay slot
        .size   startup, . - startup
