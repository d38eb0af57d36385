# Writes a text file as Notepad reads it on any Windows system: UTF-8 with
# a byte-order mark and CR LF line ends.
#   cmake -DIN=FILE -DOUT=FILE -P packaging/windows-text.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
