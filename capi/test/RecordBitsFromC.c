/* Every named bit field of the public records, set and read by its name from
 * C. The C++ test walks the table and checks the bytes each field covers, so
 * the layout is the one the device formats give on every toolchain that
 * builds this file. */
#include "RecordBitsFromC.h"

#include "zuldRecords.h"

/* One setter and one getter per field; the name is the field's path. */
#define RECORD_BIT(type, id, field)                                                                                    \
    static void set_##type##_##id(void* record, unsigned value)                                                        \
    {                                                                                                                  \
        ((type*)record)->field = value;                                                                                \
    }                                                                                                                  \
    static unsigned get_##type##_##id(const void* record)                                                              \
    {                                                                                                                  \
        return ((const type*)record)->field;                                                                           \
    }

RECORD_BIT(sddgen, valid, valid)
RECORD_BIT(sddgen, err_code, err_code)
RECORD_BIT(sddgen, fm, fm)
RECORD_BIT(sddgen, eom, eom)
RECORD_BIT(sddgen, ili, ili)
RECORD_BIT(sddgen, resvd1, resvd1)
RECORD_BIT(sddgen, key, key)
RECORD_BIT(sddgen, sksv, sksv)
RECORD_BIT(sddgen, cd, cd)
RECORD_BIT(sddgen, resvd2, resvd2)
RECORD_BIT(sddgen, bpv, bpv)
RECORD_BIT(sddgen, sim, sim)
RECORD_BIT(sdd7252, valid, valid)
RECORD_BIT(sdd7252, err_code, err_code)
RECORD_BIT(sdd7252, fm, fm)
RECORD_BIT(sdd7252, eom, eom)
RECORD_BIT(sdd7252, ili, ili)
RECORD_BIT(sdd7252, resvd1, resvd1)
RECORD_BIT(sdd7252, key, key)
RECORD_BIT(sdd7252, sksv, sksv)
RECORD_BIT(sdd7252, cd, cd)
RECORD_BIT(sdd7252, resvd2, resvd2)
RECORD_BIT(sdd7252, bpv, bpv)
RECORD_BIT(sdd7252, sim, sim)
RECORD_BIT(sdl7244, valid, valid)
RECORD_BIT(sdl7244, err_code, err_code)
RECORD_BIT(sdl7244, fm, fm)
RECORD_BIT(sdl7244, eom, eom)
RECORD_BIT(sdl7244, ili, ili)
RECORD_BIT(sdl7244, resvd1, resvd1)
RECORD_BIT(sdl7244, key, key)
RECORD_BIT(sdl7244, sksv, sksv)
RECORD_BIT(sdl7244, cd, cd)
RECORD_BIT(sdl7244, resvd2, resvd2)
RECORD_BIT(sdl7244, bpv, bpv)
RECORD_BIT(sdl7244, sim, sim)
RECORD_BIT(sdd7252, rsr, rsr)
RECORD_BIT(sdd7252, sqmla, sqmla)
RECORD_BIT(sdd7252, mda, mda)
RECORD_BIT(sdd7252, tdi, tdi)
RECORD_BIT(sdd7252, mtm, mtm)
RECORD_BIT(sdd7252, eips, eips)
RECORD_BIT(sdd7252, cips, cips)
RECORD_BIT(sdd7252, prs, prs)
RECORD_BIT(sdd7252, maf, maf)
RECORD_BIT(sdd7252, mas, mas)
RECORD_BIT(sdd7252, ir, ir)
RECORD_BIT(sdd7252, hic, hic)
RECORD_BIT(sdd7252, part, part)
RECORD_BIT(sdd7252, pi, pi)
RECORD_BIT(sdd7252, mc, mc)
RECORD_BIT(sdd7252, inf, inf)
RECORD_BIT(sdd7252, pwp, pwp)
RECORD_BIT(sdd7252, lwp, lwp)
RECORD_BIT(sdd7252, crnm, crnm)
RECORD_BIT(sdd7252, crrr, crrr)
RECORD_BIT(sdd7252, res1, res1)
RECORD_BIT(sdd7252, vlfv, vlfv)
RECORD_BIT(sdd7252, vlse, vlse)
RECORD_BIT(sdd7252, vlie, vlie)
RECORD_BIT(sdd7252, res2, res2)
RECORD_BIT(sdl7244, mc, mc)
RECORD_BIT(sdl7244, lss, lss)
RECORD_BIT(sdl7244, com, com)
RECORD_BIT(sdl7244, ar, ar)
RECORD_BIT(sdl7244, pkr1, pkr1)
RECORD_BIT(sdl7244, pkr2, pkr2)
RECORD_BIT(sdl7244, acc, acc)
RECORD_BIT(sdl7244, fail2, fail2)
RECORD_BIT(elementStatus, inenab, inenab)
RECORD_BIT(elementStatus, exenab, exenab)
RECORD_BIT(elementStatus, access, access)
RECORD_BIT(elementStatus, except, except)
RECORD_BIT(elementStatus, impexp, impexp)
RECORD_BIT(elementStatus, full, full)
RECORD_BIT(elementStatus, notbus, notbus)
RECORD_BIT(elementStatus, idvalid, idvalid)
RECORD_BIT(elementStatus, luvalid, luvalid)
RECORD_BIT(elementStatus, lun, lun)
RECORD_BIT(elementStatus, svalid, svalid)
RECORD_BIT(elementStatus, invert, invert)
RECORD_BIT(pt_robot_status, resvd4, resvd4)
RECORD_BIT(pt_robot_status, except, except)
RECORD_BIT(pt_robot_status, resvd, resvd)
RECORD_BIT(pt_robot_status, full, full)
RECORD_BIT(pt_robot_status, svalid, svalid)
RECORD_BIT(pt_robot_status, invert, invert)
RECORD_BIT(pt_robot_status, resvd5, resvd5)
RECORD_BIT(lm_private_pt_tced, resvd1, resvd1)
RECORD_BIT(lm_private_pt_tced, full, full)
RECORD_BIT(zuldSlot, ei_b_inenab, ei.b.inenab)
RECORD_BIT(zuldSlot, ei_b_exenab, ei.b.exenab)
RECORD_BIT(zuldSlot, ei_b_access, ei.b.access)
RECORD_BIT(zuldSlot, ei_b_except, ei.b.except)
RECORD_BIT(zuldSlot, ei_b_impexp, ei.b.impexp)
RECORD_BIT(zuldSlot, ei_b_full, ei.b.full)

static const RecordBit recordBits[] = {
    {"sddgen.valid", sizeof(sddgen), 0, 0x80, set_sddgen_valid, get_sddgen_valid},
    {"sddgen.err_code", sizeof(sddgen), 0, 0x7F, set_sddgen_err_code, get_sddgen_err_code},
    {"sddgen.fm", sizeof(sddgen), 2, 0x80, set_sddgen_fm, get_sddgen_fm},
    {"sddgen.eom", sizeof(sddgen), 2, 0x40, set_sddgen_eom, get_sddgen_eom},
    {"sddgen.ili", sizeof(sddgen), 2, 0x20, set_sddgen_ili, get_sddgen_ili},
    {"sddgen.resvd1", sizeof(sddgen), 2, 0x10, set_sddgen_resvd1, get_sddgen_resvd1},
    {"sddgen.key", sizeof(sddgen), 2, 0x0F, set_sddgen_key, get_sddgen_key},
    {"sddgen.sksv", sizeof(sddgen), 15, 0x80, set_sddgen_sksv, get_sddgen_sksv},
    {"sddgen.cd", sizeof(sddgen), 15, 0x40, set_sddgen_cd, get_sddgen_cd},
    {"sddgen.resvd2", sizeof(sddgen), 15, 0x30, set_sddgen_resvd2, get_sddgen_resvd2},
    {"sddgen.bpv", sizeof(sddgen), 15, 0x08, set_sddgen_bpv, get_sddgen_bpv},
    {"sddgen.sim", sizeof(sddgen), 15, 0x07, set_sddgen_sim, get_sddgen_sim},
    {"sdd7252.valid", sizeof(sdd7252), 0, 0x80, set_sdd7252_valid, get_sdd7252_valid},
    {"sdd7252.err_code", sizeof(sdd7252), 0, 0x7F, set_sdd7252_err_code, get_sdd7252_err_code},
    {"sdd7252.fm", sizeof(sdd7252), 2, 0x80, set_sdd7252_fm, get_sdd7252_fm},
    {"sdd7252.eom", sizeof(sdd7252), 2, 0x40, set_sdd7252_eom, get_sdd7252_eom},
    {"sdd7252.ili", sizeof(sdd7252), 2, 0x20, set_sdd7252_ili, get_sdd7252_ili},
    {"sdd7252.resvd1", sizeof(sdd7252), 2, 0x10, set_sdd7252_resvd1, get_sdd7252_resvd1},
    {"sdd7252.key", sizeof(sdd7252), 2, 0x0F, set_sdd7252_key, get_sdd7252_key},
    {"sdd7252.sksv", sizeof(sdd7252), 15, 0x80, set_sdd7252_sksv, get_sdd7252_sksv},
    {"sdd7252.cd", sizeof(sdd7252), 15, 0x40, set_sdd7252_cd, get_sdd7252_cd},
    {"sdd7252.resvd2", sizeof(sdd7252), 15, 0x30, set_sdd7252_resvd2, get_sdd7252_resvd2},
    {"sdd7252.bpv", sizeof(sdd7252), 15, 0x08, set_sdd7252_bpv, get_sdd7252_bpv},
    {"sdd7252.sim", sizeof(sdd7252), 15, 0x07, set_sdd7252_sim, get_sdd7252_sim},
    {"sdl7244.valid", sizeof(sdl7244), 0, 0x80, set_sdl7244_valid, get_sdl7244_valid},
    {"sdl7244.err_code", sizeof(sdl7244), 0, 0x7F, set_sdl7244_err_code, get_sdl7244_err_code},
    {"sdl7244.fm", sizeof(sdl7244), 2, 0x80, set_sdl7244_fm, get_sdl7244_fm},
    {"sdl7244.eom", sizeof(sdl7244), 2, 0x40, set_sdl7244_eom, get_sdl7244_eom},
    {"sdl7244.ili", sizeof(sdl7244), 2, 0x20, set_sdl7244_ili, get_sdl7244_ili},
    {"sdl7244.resvd1", sizeof(sdl7244), 2, 0x10, set_sdl7244_resvd1, get_sdl7244_resvd1},
    {"sdl7244.key", sizeof(sdl7244), 2, 0x0F, set_sdl7244_key, get_sdl7244_key},
    {"sdl7244.sksv", sizeof(sdl7244), 15, 0x80, set_sdl7244_sksv, get_sdl7244_sksv},
    {"sdl7244.cd", sizeof(sdl7244), 15, 0x40, set_sdl7244_cd, get_sdl7244_cd},
    {"sdl7244.resvd2", sizeof(sdl7244), 15, 0x30, set_sdl7244_resvd2, get_sdl7244_resvd2},
    {"sdl7244.bpv", sizeof(sdl7244), 15, 0x08, set_sdl7244_bpv, get_sdl7244_bpv},
    {"sdl7244.sim", sizeof(sdl7244), 15, 0x07, set_sdl7244_sim, get_sdl7244_sim},
    {"sdd7252.rsr", sizeof(sdd7252), 18, 0x80, set_sdd7252_rsr, get_sdd7252_rsr},
    {"sdd7252.sqmla", sizeof(sdd7252), 18, 0x40, set_sdd7252_sqmla, get_sdd7252_sqmla},
    {"sdd7252.mda", sizeof(sdd7252), 18, 0x20, set_sdd7252_mda, get_sdd7252_mda},
    {"sdd7252.tdi", sizeof(sdd7252), 18, 0x10, set_sdd7252_tdi, get_sdd7252_tdi},
    {"sdd7252.mtm", sizeof(sdd7252), 18, 0x08, set_sdd7252_mtm, get_sdd7252_mtm},
    {"sdd7252.eips", sizeof(sdd7252), 18, 0x04, set_sdd7252_eips, get_sdd7252_eips},
    {"sdd7252.cips", sizeof(sdd7252), 18, 0x02, set_sdd7252_cips, get_sdd7252_cips},
    {"sdd7252.prs", sizeof(sdd7252), 18, 0x01, set_sdd7252_prs, get_sdd7252_prs},
    {"sdd7252.maf", sizeof(sdd7252), 23, 0xF0, set_sdd7252_maf, get_sdd7252_maf},
    {"sdd7252.mas", sizeof(sdd7252), 23, 0x0F, set_sdd7252_mas, get_sdd7252_mas},
    {"sdd7252.ir", sizeof(sdd7252), 24, 0x80, set_sdd7252_ir, get_sdd7252_ir},
    {"sdd7252.hic", sizeof(sdd7252), 24, 0x40, set_sdd7252_hic, get_sdd7252_hic},
    {"sdd7252.part", sizeof(sdd7252), 24, 0x20, set_sdd7252_part, get_sdd7252_part},
    {"sdd7252.pi", sizeof(sdd7252), 24, 0x10, set_sdd7252_pi, get_sdd7252_pi},
    {"sdd7252.mc", sizeof(sdd7252), 24, 0x08, set_sdd7252_mc, get_sdd7252_mc},
    {"sdd7252.inf", sizeof(sdd7252), 24, 0x04, set_sdd7252_inf, get_sdd7252_inf},
    {"sdd7252.pwp", sizeof(sdd7252), 24, 0x02, set_sdd7252_pwp, get_sdd7252_pwp},
    {"sdd7252.lwp", sizeof(sdd7252), 24, 0x01, set_sdd7252_lwp, get_sdd7252_lwp},
    {"sdd7252.crnm", sizeof(sdd7252), 70, 0x80, set_sdd7252_crnm, get_sdd7252_crnm},
    {"sdd7252.crrr", sizeof(sdd7252), 70, 0x40, set_sdd7252_crrr, get_sdd7252_crrr},
    {"sdd7252.res1", sizeof(sdd7252), 70, 0x3F, set_sdd7252_res1, get_sdd7252_res1},
    {"sdd7252.vlfv", sizeof(sdd7252), 80, 0x80, set_sdd7252_vlfv, get_sdd7252_vlfv},
    {"sdd7252.vlse", sizeof(sdd7252), 80, 0x40, set_sdd7252_vlse, get_sdd7252_vlse},
    {"sdd7252.vlie", sizeof(sdd7252), 80, 0x20, set_sdd7252_vlie, get_sdd7252_vlie},
    {"sdd7252.res2", sizeof(sdd7252), 80, 0x1F, set_sdd7252_res2, get_sdd7252_res2},
    {"sdl7244.mc", sizeof(sdl7244), 23, 0x80, set_sdl7244_mc, get_sdl7244_mc},
    {"sdl7244.lss", sizeof(sdl7244), 23, 0x40, set_sdl7244_lss, get_sdl7244_lss},
    {"sdl7244.com", sizeof(sdl7244), 23, 0x20, set_sdl7244_com, get_sdl7244_com},
    {"sdl7244.ar", sizeof(sdl7244), 23, 0x10, set_sdl7244_ar, get_sdl7244_ar},
    {"sdl7244.pkr1", sizeof(sdl7244), 23, 0x08, set_sdl7244_pkr1, get_sdl7244_pkr1},
    {"sdl7244.pkr2", sizeof(sdl7244), 23, 0x04, set_sdl7244_pkr2, get_sdl7244_pkr2},
    {"sdl7244.acc", sizeof(sdl7244), 23, 0x02, set_sdl7244_acc, get_sdl7244_acc},
    {"sdl7244.fail2", sizeof(sdl7244), 23, 0x01, set_sdl7244_fail2, get_sdl7244_fail2},
    {"elementStatus.inenab", sizeof(elementStatus), 2, 0x20, set_elementStatus_inenab, get_elementStatus_inenab},
    {"elementStatus.exenab", sizeof(elementStatus), 2, 0x10, set_elementStatus_exenab, get_elementStatus_exenab},
    {"elementStatus.access", sizeof(elementStatus), 2, 0x08, set_elementStatus_access, get_elementStatus_access},
    {"elementStatus.except", sizeof(elementStatus), 2, 0x04, set_elementStatus_except, get_elementStatus_except},
    {"elementStatus.impexp", sizeof(elementStatus), 2, 0x02, set_elementStatus_impexp, get_elementStatus_impexp},
    {"elementStatus.full", sizeof(elementStatus), 2, 0x01, set_elementStatus_full, get_elementStatus_full},
    {"elementStatus.notbus", sizeof(elementStatus), 6, 0x80, set_elementStatus_notbus, get_elementStatus_notbus},
    {"elementStatus.idvalid", sizeof(elementStatus), 6, 0x20, set_elementStatus_idvalid, get_elementStatus_idvalid},
    {"elementStatus.luvalid", sizeof(elementStatus), 6, 0x10, set_elementStatus_luvalid, get_elementStatus_luvalid},
    {"elementStatus.lun", sizeof(elementStatus), 6, 0x07, set_elementStatus_lun, get_elementStatus_lun},
    {"elementStatus.svalid", sizeof(elementStatus), 9, 0x80, set_elementStatus_svalid, get_elementStatus_svalid},
    {"elementStatus.invert", sizeof(elementStatus), 9, 0x40, set_elementStatus_invert, get_elementStatus_invert},
    {"pt_robot_status.resvd4", sizeof(pt_robot_status), 2, 0xF8, set_pt_robot_status_resvd4,
     get_pt_robot_status_resvd4},
    {"pt_robot_status.except", sizeof(pt_robot_status), 2, 0x04, set_pt_robot_status_except,
     get_pt_robot_status_except},
    {"pt_robot_status.resvd", sizeof(pt_robot_status), 2, 0x02, set_pt_robot_status_resvd, get_pt_robot_status_resvd},
    {"pt_robot_status.full", sizeof(pt_robot_status), 2, 0x01, set_pt_robot_status_full, get_pt_robot_status_full},
    {"pt_robot_status.svalid", sizeof(pt_robot_status), 7, 0x80, set_pt_robot_status_svalid,
     get_pt_robot_status_svalid},
    {"pt_robot_status.invert", sizeof(pt_robot_status), 7, 0x40, set_pt_robot_status_invert,
     get_pt_robot_status_invert},
    {"pt_robot_status.resvd5", sizeof(pt_robot_status), 7, 0x3F, set_pt_robot_status_resvd5,
     get_pt_robot_status_resvd5},
    {"lm_private_pt_tced.resvd1", sizeof(lm_private_pt_tced), 4, 0xFE, set_lm_private_pt_tced_resvd1,
     get_lm_private_pt_tced_resvd1},
    {"lm_private_pt_tced.full", sizeof(lm_private_pt_tced), 4, 0x01, set_lm_private_pt_tced_full,
     get_lm_private_pt_tced_full},
    {"zuldSlot.ei.b.inenab", sizeof(zuldSlot), offsetof(zuldSlot, ei), 0x20, set_zuldSlot_ei_b_inenab,
     get_zuldSlot_ei_b_inenab},
    {"zuldSlot.ei.b.exenab", sizeof(zuldSlot), offsetof(zuldSlot, ei), 0x10, set_zuldSlot_ei_b_exenab,
     get_zuldSlot_ei_b_exenab},
    {"zuldSlot.ei.b.access", sizeof(zuldSlot), offsetof(zuldSlot, ei), 0x08, set_zuldSlot_ei_b_access,
     get_zuldSlot_ei_b_access},
    {"zuldSlot.ei.b.except", sizeof(zuldSlot), offsetof(zuldSlot, ei), 0x04, set_zuldSlot_ei_b_except,
     get_zuldSlot_ei_b_except},
    {"zuldSlot.ei.b.impexp", sizeof(zuldSlot), offsetof(zuldSlot, ei), 0x02, set_zuldSlot_ei_b_impexp,
     get_zuldSlot_ei_b_impexp},
    {"zuldSlot.ei.b.full", sizeof(zuldSlot), offsetof(zuldSlot, ei), 0x01, set_zuldSlot_ei_b_full,
     get_zuldSlot_ei_b_full},
};

const RecordBit* recordBitsFromC(size_t* count)
{
    *count = sizeof recordBits / sizeof recordBits[0];
    return recordBits;
}
