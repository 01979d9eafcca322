# Prints "name codepoint" for every ligature of the Material Icons font (argument: the .ttf).
# Regenerate src/shared/theme/material_icon_codepoints.inc from its output when the font changes.
import struct,sys
f=open(sys.argv[1],'rb').read()
U16=lambda o:struct.unpack('>H',f[o:o+2])[0]
numTables=U16(4); tables={}
for i in range(numTables):
    tag,cs,off,ln=struct.unpack('>4sIII',f[12+16*i:28+16*i]); tables[tag.decode()]=off
# cmap: glyph->codepoint and codepoint->glyph
off=tables['cmap']; n=U16(off+2); g2c={}; c2g={}
for i in range(n):
    pid,eid,so=struct.unpack('>HHI',f[off+4+8*i:off+12+8*i]); st=off+so; fmt=U16(st)
    if fmt==4:
        seg=U16(st+6)//2; e=st+14; s=e+2*seg+2; d=s+2*seg; r=d+2*seg
        for k in range(seg):
            en,sn=U16(e+2*k),U16(s+2*k); dl=struct.unpack('>h',f[d+2*k:d+2*k+2])[0]; ro=U16(r+2*k)
            for c in range(sn,en+1):
                if c==0xFFFF: continue
                if ro==0: g=(c+dl)&0xFFFF
                else:
                    gp=r+2*k+ro+2*(c-sn); g=U16(gp); g=(g+dl)&0xFFFF if g else 0
                if g: c2g[c]=g; g2c.setdefault(g,c)
def coverage(o):
    fmt=U16(o); out=[]
    if fmt==1:
        for i in range(U16(o+2)): out.append(U16(o+4+2*i))
    else:
        for i in range(U16(o+2)):
            s,e,si=U16(o+4+6*i),U16(o+6+6*i),U16(o+8+6*i); out+=list(range(s,e+1))
    return out
g=tables['GSUB']; ll=g+U16(g+8); res={}
for li in range(U16(ll)):
    lo=ll+U16(ll+2+2*li); ltype=U16(lo)
    for si in range(U16(lo+4)):
        so=lo+U16(lo+6+2*si); t=ltype
        if t==7: t=U16(so+2); so=so+struct.unpack('>I',f[so+4:so+8])[0]
        if t!=4: continue
        cov=coverage(so+U16(so+2))
        for ci in range(U16(so+4)):
            ls=so+U16(so+6+2*ci); first=cov[ci]
            for li2 in range(U16(ls)):
                lg=ls+U16(ls+2+2*li2); lig=U16(lg); cc=U16(lg+2)
                comps=[first]+[U16(lg+4+2*j) for j in range(cc-1)]
                try: name=''.join(chr(g2c[x]) for x in comps)
                except KeyError: continue
                if lig in g2c: res[name]=g2c[lig]
for k in sorted(res): print(k, '%04x'%res[k])
