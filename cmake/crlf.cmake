# cmake -DFROM=FILE -DTO=FILE -P crlf.cmake: FILE's text with CR LF line ends.
file(READ "${FROM}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TO}" "${text}")
