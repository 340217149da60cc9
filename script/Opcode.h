/* Opcode: the instruction set that the compiler, the optimizer and the machine share.
 *
 * Compiled code is a vector of 32-bit words. An instruction is one opcode word followed by its
 * fixed number of operand words, packed without padding; code addresses are word indices. The
 * operand kinds: V a variable and A an array slot (index << 16 | scope id), C a constant index,
 * E, EF and EC an extern variable, function and class index, F a script function and K a user
 * class (scoped ids), S a swizzle code, N a plain number, L a code address.
 *
 * Rules of use:
 * - The numbers are part of the compiled-script cache and of saved states: never renumber.
 * - Walk code with getNumOperands: a reader steps from an opcode by 1 plus its operand count.
 *   A word of NUM_OPCODES or above is no instruction.
 * - getJumpOperand tells which operand word holds a code address (the optimizer relocates
 *   those words); the others never do.
 * - PUSH_VT v and ADD_VT v enclose the right side of v += e when that side only reads values
 *   and calls pure built-ins: v is added to in place, unless a run of script code during e
 *   (an operator or destructor of a script class) took the copy that PUSH_V would have pushed.
 *   ADD_VV v w and ADD_VC v c are v += w and v += c in one instruction.
 * - FOR_V, FOR_C, FOR_LE_V and FOR_LE_C v limit step L step the counter v by one (step -1) or
 *   add the variable step to it as ADD_VV does, then jump to L while v < limit (v <= limit).
 * - MOV_AVC a v c stores the constant c as the element of array a at the key v.
 * - PUSH_MUL_VV a b ... PUSH_SUB_CV a b push a copy of a and apply the operator with b to it,
 *   as PUSH_V a (or PUSH_C a) followed by MUL_V b (or MUL_C b) does; a is a variable or (CV) a
 *   constant, b a variable or (VC) a constant.
 */

#pragma once

class Opcode {
public:
    enum {
        NOP = 0,
        MOV_VV, MOV_VC, MOV_VE, MOV_VS,
        PUSH_R0, PUSH_R1, PUSH_R2,
        PUSH_V, PUSH_C, ELEM_V, SWIZZLE_V,
        PUSH_E, ELEM_E, SWIZZLE_E,
        PUSH_AID, PUSH_A, PUSH_AV, PUSH_AC, ELEM_A, SWIZZLE_A,
        SET_OBJECT, PUSH_MEMBER, ELEM_MEMBER, SWIZZLE_MEMBER, PUSH_MEMBER_A, PUSH_THIS,
        POP, POP_R0, POP_R1, POP_R2,
        POP_V, SET_ELEM_V, SET_SWIZZLE_V,
        POP_AID, POP_A, POP_AV, POP_AC, SET_ELEM_A, SET_SWIZZLE_A,
        END_OBJECT, END_OBJECT_KEEP, END_OBJECT_DROP,
        CALL, CALLF, CALLFD, CALLFT, CALLEF, CALLEF_DROP,
        NEW_ARRAY, CALL_ARRAY, CALL_ARRAY_DROP,
        NEW_UC, CALLUCF, CALLUCFV, CALL_THIS, CALL_THISV,
        NEW_EC, CALLECF, CALLECF_DROP,
        CALLCCD, CALLCFD, CALLCD,
        NOT, COMPL, NEG, INC, DEC, INC_V, DEC_V,
        MUL, DIV, MOD, ADD, SUB,
        MUL_V, DIV_V, MOD_V, ADD_V, SUB_V,
        MUL_C, DIV_C, MOD_C, ADD_C, SUB_C,
        SHL, SHR, SHL_V, SHR_V, SHL_C, SHR_C,
        AND, XOR, OR, AND_V, XOR_V, OR_V, AND_C, XOR_C, OR_C,
        EQ, NE, LE, GE, LT, GT,
        EQ_V, NE_V, LE_V, GE_V, LT_V, GT_V,
        EQ_C, NE_C, LE_C, GE_C, LT_C, GT_C,
        JMP, JZ, JNZ,
        JEQ, JNE, JLE, JGE, JLT, JGT,
        JEQ_V, JNE_V, JLE_V, JGE_V, JLT_V, JGT_V,
        JEQ_C, JNE_C, JLE_C, JGE_C, JLT_C, JGT_C,
        JEQ_VV, JNE_VV, JLE_VV, JGE_VV, JLT_VV, JGT_VV,
        JEQ_VC, JNE_VC, JLE_VC, JGE_VC, JLT_VC, JGT_VC,
        GOTOD, YIELD, WAIT, RET, SWITCH,
        FOR_V, FOR_C,
        FOREACH_INIT, FOREACH_STEP, FOREACHKEY_INIT, FOREACHKEY_STEP,
        BREAKPOINT,
        PUSH_VT, ADD_VT, ADD_VV, ADD_VC,
        FOR_LE_V, FOR_LE_C, MOV_AVC,
        PUSH_MUL_VV, PUSH_DIV_VV, PUSH_MOD_VV, PUSH_ADD_VV, PUSH_SUB_VV,
        PUSH_MUL_VC, PUSH_DIV_VC, PUSH_MOD_VC, PUSH_ADD_VC, PUSH_SUB_VC,
        PUSH_MUL_CV, PUSH_DIV_CV, PUSH_MOD_CV, PUSH_ADD_CV, PUSH_SUB_CV,
        NUM_OPCODES,
    };

    // The mnemonic ("MOV_VV"), or null for a word that is no opcode.
    static const char *getName(int op);
    // The number of operand words, or -1 for a word that is no opcode.
    static int getNumOperands(int op);
    // The operand (0 for the first) that holds a code address, or -1 when none does.
    static int getJumpOperand(int op);
};
