#include "fileio/failurereason.h"

#include <cerrno>
#include <cstring>

std::string failureReason(int error)
{
    switch (error) {
    case kNotRegularFile:
        return "不是普通文件，管道和设备不能写入";
    case kFileRemoved:
        return "文件或它所在的文件夹已被删除";
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "文件系统是只读的";
    case ENOSPC:
        return "磁盘已满";
    case EDQUOT:
        return "超出磁盘配额";
    case EFBIG:
        return "文件超出允许的大小";
    case ENOENT:
        return "文件夹不存在";
    case ENOTDIR:
        return "路径中有一项不是文件夹";
    case EISDIR:
        return "这是一个文件夹";
    case EIO:
        return "输入输出错误";
    case ELOOP:
        return "符号链接的层数太多";
    case EMLINK:
        return "链接数太多";
    case ENAMETOOLONG:
        return "文件名太长";
    case EEXIST:
        return "文件已存在";
    case EBUSY:
    case ETXTBSY:
        return "文件正被使用";
    case EMFILE:
    case ENFILE:
        return "打开的文件太多";
    case ENOMEM:
        return "内存不足";
    case EPIPE:
        return "读取的一方已关闭";
    case ENXIO:
        return "没有程序在读取";
    case EAGAIN:
        return "写入会阻塞";
    case EXDEV:
        return "不能跨文件系统改名";
    case ESTALE:
        return "网络文件已失效";
    case EINTR:
        return "被信号打断";
    default:
        break;
    }
    const char* name = error > 0 ? ::strerrorname_np(error) : nullptr;
    return std::string("系统错误 ") + (name ? name : std::to_string(error));
}
