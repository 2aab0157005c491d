; A node of a DOS BBS posting one message: opens BIG.BRD and BIG.MIX in the
; current directory for reading and writing, waits about two seconds (a user
; typing), appends the message's header and text to the .BRD and its index
; record to the .MIX, closes both and says "posted" (or "failed") on standard
; output. Assembled with `nasm -f bin` into a .COM program.
        org 100h

WAIT_TICKS equ 36                       ; 18.2 ticks a second

start:  mov ax, 3D02h                   ; open, read/write
        mov dx, brd_name
        int 21h
        jc failed
        mov [brd], ax
        mov ax, 3D02h
        mov dx, mix_name
        int 21h
        jc failed
        mov [mix], ax

        mov ah, 00h                     ; ticks since midnight in CX:DX
        int 1Ah
        mov [since], dx
waiting: mov ah, 00h
        int 1Ah
        sub dx, [since]
        cmp dx, WAIT_TICKS
        jb waiting

        mov ax, 4202h                   ; to the .BRD's end: DX:AX is where the header goes
        mov bx, [brd]
        xor cx, cx
        xor dx, dx
        int 21h
        jc failed
        mov [record], ax                ; the record points at the header
        mov [record + 2], dx
        add ax, HEADER_SIZE             ; the header points at the text after it
        adc dx, 0
        mov [header], ax
        mov [header + 2], dx
        mov ah, 40h
        mov bx, [brd]
        mov cx, MESSAGE_SIZE
        mov dx, header
        int 21h
        jc failed
        cmp ax, MESSAGE_SIZE
        jne failed

        mov ax, 4202h
        mov bx, [mix]
        xor cx, cx
        xor dx, dx
        int 21h
        jc failed
        mov ah, 40h
        mov bx, [mix]
        mov cx, RECORD_SIZE
        mov dx, record
        int 21h
        jc failed
        cmp ax, RECORD_SIZE
        jne failed

        mov ah, 3Eh
        mov bx, [brd]
        int 21h
        jc failed
        mov ah, 3Eh
        mov bx, [mix]
        int 21h
        jc failed
        mov dx, said_posted
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

failed: mov dx, said_failed
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h

brd_name    db "BIG.BRD", 0
mix_name    db "BIG.MIX", 0
said_posted db "posted", 13, 10, "$"
said_failed db "failed", 13, 10, "$"
brd         dw 0
mix         dw 0
since       dw 0

; The message: a 344-byte header (text position, text length, filler), then the text.
header      dd 0
            dw TEXT_SIZE
            times 338 db 55h
HEADER_SIZE equ $ - header
text        db "posted from DOS while the base was packed"
TEXT_SIZE   equ $ - text
MESSAGE_SIZE equ $ - header

; Its index record: header position, no reference (-1), reference data, count,
; extra bytes, status.
record      dd 0
            dw 0FFFFh
            times 6 db 0
            dw 0
            times 10 db 0
            db 0
RECORD_SIZE equ $ - record
