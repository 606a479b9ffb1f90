# cmake -DINPUT=FILE -DOUTPUT=FILE -P notepad_text.cmake: a UTF-8 text with LF line ends, as the
# tree keeps it, written as every Notepad since Windows 10 shows it right, Japanese included:
# UTF-8 behind a byte order mark (without one, older Notepads read it in the ANSI code page, 932
# on Japanese Windows) and CR LF line ends.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${OUTPUT}.part "${byte_order_mark}${text}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
